// Column readings shared by the list and sum repositories.
#include "storage/repo/row_reading.h"

#include <sqlite3.h>

#include "storage/error.h"

namespace ov::repo_detail {

AppError bad_column(int column, std::string_view what) {
  return map_sqlite_error({SQLITE_MISMATCH, "column " + std::to_string(column) + ": " + std::string(what), false});
}

Result<std::optional<std::uint64_t>> column_optional_unsigned(const Statement& row, int column, std::uint64_t max) {
  const std::optional<std::int64_t> value = OV_TRY(row.column_optional_int64(column));
  if (!value) return std::optional<std::uint64_t>();
  if (*value < 0 || static_cast<std::uint64_t>(*value) > max) return fail(bad_column(column, "integer out of range"));
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(*value));
}

Result<std::uint64_t> column_unsigned(const Statement& row, int column, std::uint64_t max) {
  const std::int64_t value = OV_TRY(row.column_int64(column));
  if (value < 0 || static_cast<std::uint64_t>(value) > max) return fail(bad_column(column, "integer out of range"));
  return static_cast<std::uint64_t>(value);
}

Result<Date> column_date(const Statement& row, int column) {
  const std::string text = OV_TRY(row.column_text(column));
  return parse_date(text);
}

std::optional<std::string> optional_date_text(const std::optional<Date>& date) {
  if (!date) return std::nullopt;
  return date_text(*date);
}

}  // namespace ov::repo_detail
