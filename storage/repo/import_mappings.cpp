// Remembered import mappings and the earlier-import lookup by file digest.
#include "storage/repo/import_mappings.h"

#include "storage/db.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kLoadImportMapping =
    "SELECT mapping FROM import_mappings WHERE book_id = ?1 AND signature = ?2";

#define OV_IMPORT_BATCH_COLUMNS \
  "id, file_name, file_hash, sheet, row_count, income_total, expense_total, created_at, undone_at"
static_assert(kImportBatchColumns == OV_IMPORT_BATCH_COLUMNS);
constexpr std::string_view kLatestStandingImport =
    "SELECT " OV_IMPORT_BATCH_COLUMNS
    " FROM import_batches WHERE book_id = ?1 AND file_hash = ?2 AND undone_at IS NULL ORDER BY id DESC LIMIT 1";
#undef OV_IMPORT_BATCH_COLUMNS

}  // namespace

Result<std::optional<std::string>> load_import_mapping(Connection& connection, std::int64_t book_id,
                                                       std::string_view signature) {
  Statement statement = OV_TRY(connection.prepare(kLoadImportMapping));
  statement.bind_int64(1, book_id).bind_text(2, signature);
  if (!OV_TRY(statement.step())) return std::optional<std::string>();
  return std::optional<std::string>(OV_TRY(statement.column_text(0)));
}

Result<std::optional<ImportBatch>> latest_standing_import(Connection& connection, std::int64_t book_id,
                                                          std::string_view file_hash) {
  Statement statement = OV_TRY(connection.prepare(kLatestStandingImport));
  statement.bind_int64(1, book_id).bind_text(2, file_hash);
  if (!OV_TRY(statement.step())) return std::optional<ImportBatch>();
  return std::optional<ImportBatch>(OV_TRY(read_import_batch_row(statement)));
}

}  // namespace ov
