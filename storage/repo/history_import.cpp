// Audit and cancelled-entry row readers and the import-batch statements.
#include "storage/repo/history_import.h"

#include <string>

#include "storage/db.h"
#include "storage/error.h"
#include "storage/statement.h"

namespace ov {
namespace {

#define OV_IMPORT_BATCH_COLUMNS \
  "id, file_name, file_hash, sheet, row_count, income_total, expense_total, created_at, undone_at"

static_assert(kImportBatchColumns == OV_IMPORT_BATCH_COLUMNS);

constexpr std::string_view kLoadImportBatch =
    "SELECT " OV_IMPORT_BATCH_COLUMNS " FROM import_batches WHERE book_id = ?1 AND id = ?2";

#undef OV_IMPORT_BATCH_COLUMNS

constexpr std::string_view kInsertImportBatch =
    "INSERT INTO import_batches (book_id, file_name, file_hash, sheet, row_count,\n"
    "                                     income_total, expense_total, created_at)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr std::string_view kAddImportBatchEntry =
    "INSERT INTO import_batch_entries (batch_id, entry_id, row_no) VALUES (?1, ?2, ?3)";
constexpr std::string_view kSaveImportMapping =
    "INSERT INTO import_mappings (book_id, signature, mapping, updated_at)\n"
    "         VALUES (?1, ?2, ?3, ?4)\n"
    "         ON CONFLICT (book_id, signature) DO UPDATE SET mapping = ?3, updated_at = ?4";

Result<ImportBatch> read_first_import_batch(Statement& statement) {
  OV_TRY(statement.step_row());
  return read_import_batch_row(statement);
}

}  // namespace

Result<AuditRecord> read_audit_row(const Statement& row) {
  AuditRecord record;
  record.id = OV_TRY(row.column_int64(0));
  record.at = OV_TRY(row.column_text(1));
  record.entity = OV_TRY(row.column_text(2));
  record.entity_id = OV_TRY(row.column_optional_int64(3));
  record.action = OV_TRY(row.column_text(4));
  record.before_json = OV_TRY(row.column_optional_text(5));
  record.after_json = OV_TRY(row.column_optional_text(6));
  record.reason = OV_TRY(row.column_optional_text(7));
  return record;
}

Result<CancelledEntryRecord> read_cancelled_entry_row(const Statement& row) {
  CancelledEntryRecord record;
  record.id = OV_TRY(row.column_int64(0));
  const std::string date = OV_TRY(row.column_text(1));
  const std::string kind = OV_TRY(row.column_text(2));
  record.description = OV_TRY(row.column_optional_text(3));
  record.amount = OV_TRY(row.column_int64(4));
  record.voided_at = OV_TRY(row.column_text(5));

  record.date = OV_TRY(parse_date(date));
  record.kind = OV_TRY(parse_entry_kind(kind));
  return record;
}

Result<std::int64_t> insert_import_batch(Connection& connection, std::int64_t book_id, std::string_view file_name,
                                         std::string_view file_hash, const std::optional<std::string>& sheet,
                                         std::int64_t row_count, std::int64_t income_total,
                                         std::int64_t expense_total, const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kInsertImportBatch));
  statement.bind_int64(1, book_id)
      .bind_text(2, file_name)
      .bind_text(3, file_hash)
      .bind_optional_text(4, sheet)
      .bind_int64(5, row_count)
      .bind_int64(6, income_total)
      .bind_int64(7, expense_total)
      .bind_text(8, created_at);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status add_import_batch_entry(Connection& connection, std::int64_t batch_id, std::int64_t entry_id,
                              std::int64_t row_no) {
  Statement statement = OV_TRY(connection.prepare_cached(kAddImportBatchEntry));
  statement.bind_int64(1, batch_id).bind_int64(2, entry_id).bind_int64(3, row_no);
  return statement.run();
}

Status save_import_mapping(Connection& connection, std::int64_t book_id, std::string_view signature,
                           std::string_view mapping, const Clock& clock) {
  const std::string updated_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kSaveImportMapping));
  statement.bind_int64(1, book_id).bind_text(2, signature).bind_text(3, mapping).bind_text(4, updated_at);
  return statement.run();
}

Result<ImportBatch> load_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadImportBatch));
  Result<ImportBatch> batch = query_import_batch(statement, book_id, batch_id);
  if (!batch && batch.error().code == "not_found") return fail(AppError::business_rule("import_not_found"));
  return batch;
}

Result<ImportBatch> query_import_batch(Statement& statement, std::int64_t first, std::int64_t second) {
  statement.bind_int64(1, first).bind_int64(2, second);
  return read_first_import_batch(statement);
}

Result<ImportBatch> query_import_batch(Statement& statement, std::int64_t first, std::string_view second) {
  statement.bind_int64(1, first).bind_text(2, second);
  return read_first_import_batch(statement);
}

Result<ImportBatch> read_import_batch_row(const Statement& row) {
  ImportBatch batch;
  batch.id = OV_TRY(row.column_int64(0));
  batch.file_name = OV_TRY(row.column_text(1));
  batch.file_hash = OV_TRY(row.column_text(2));
  batch.sheet = OV_TRY(row.column_optional_text(3));
  batch.row_count = OV_TRY(row.column_int64(4));
  batch.income_total = OV_TRY(row.column_int64(5));
  batch.expense_total = OV_TRY(row.column_int64(6));
  batch.created_at = OV_TRY(row.column_text(7));
  batch.undone_at = OV_TRY(row.column_optional_text(8));
  return batch;
}

}  // namespace ov
