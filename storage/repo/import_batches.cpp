// Statements of the batch list, the batch's entries and the undo stamp.
#include "storage/repo/import_batches.h"

#include <string>

#include "storage/db.h"
#include "storage/statement.h"

namespace ov {
namespace {

// Checked against the column list the batch row reader expects, as the other
// batch queries are, so that the two cannot drift apart.
#define OV_IMPORT_BATCH_COLUMNS \
  "id, file_name, file_hash, sheet, row_count, income_total, expense_total, created_at, undone_at"
static_assert(kImportBatchColumns == OV_IMPORT_BATCH_COLUMNS);
constexpr std::string_view kListImportBatches =
    "SELECT " OV_IMPORT_BATCH_COLUMNS " FROM import_batches WHERE book_id = ?1 ORDER BY id DESC";
#undef OV_IMPORT_BATCH_COLUMNS
constexpr std::string_view kListBatchEntries =
    "SELECT entry_id, row_no FROM import_batch_entries WHERE batch_id = ?1 ORDER BY row_no";
constexpr std::string_view kMarkUndone = "UPDATE import_batches SET undone_at = ?2 WHERE id = ?1";

}  // namespace

Result<std::vector<ImportBatch>> list_import_batches(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare(kListImportBatches));
  statement.bind_int64(1, book_id);
  std::vector<ImportBatch> batches;
  while (OV_TRY(statement.step())) batches.push_back(OV_TRY(read_import_batch_row(statement)));
  return batches;
}

Result<std::vector<ImportBatchEntry>> list_import_batch_entries(Connection& connection, std::int64_t batch_id) {
  Statement statement = OV_TRY(connection.prepare(kListBatchEntries));
  statement.bind_int64(1, batch_id);
  std::vector<ImportBatchEntry> entries;
  while (OV_TRY(statement.step())) {
    ImportBatchEntry entry;
    entry.entry_id = OV_TRY(statement.column_int64(0));
    entry.row_no = OV_TRY(statement.column_int64(1));
    entries.push_back(entry);
  }
  return entries;
}

Status mark_import_batch_undone(Connection& connection, std::int64_t batch_id, const Clock& clock) {
  const std::string undone_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kMarkUndone));
  statement.bind_int64(1, batch_id).bind_text(2, undone_at);
  return statement.run();
}

}  // namespace ov
