// Helpers shared by the repositories that read lists and sums: a list read
// whole or not at all, and the checked sign changes of stored sums.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/date.h"
#include "core/error.h"
#include "storage/statement.h"

namespace ov::repo_detail {

// Steps the statement to its end and converts every row; the first failing
// row ends it and nothing read before it is returned.
template <class ReadRow>
auto read_all_rows(Statement& statement, ReadRow&& read_row)
    -> Result<std::vector<typename std::invoke_result_t<ReadRow&, const Statement&>::value_type>> {
  using Row = typename std::invoke_result_t<ReadRow&, const Statement&>::value_type;
  std::vector<Row> rows;
  while (OV_TRY(statement.step())) rows.push_back(OV_TRY(read_row(static_cast<const Statement&>(statement))));
  return rows;
}

// Steps to the next row and converts it; nothing after the last row.
template <class ReadRow>
auto pull_row(Statement& statement, ReadRow&& read_row)
    -> Result<std::optional<typename std::invoke_result_t<ReadRow&, const Statement&>::value_type>> {
  using Row = typename std::invoke_result_t<ReadRow&, const Statement&>::value_type;
  if (!OV_TRY(statement.step())) return std::optional<Row>();
  return std::optional<Row>(OV_TRY(read_row(static_cast<const Statement&>(statement))));
}

// The most negative sum has no positive counterpart in 64 bits.
inline Result<std::int64_t> checked_negate(std::int64_t value) {
  if (value == std::numeric_limits<std::int64_t>::min()) return fail(AppError::amount_overflow());
  return -value;
}

inline Result<std::int64_t> checked_abs(std::int64_t value) {
  if (value >= 0) return value;
  return checked_negate(value);
}

// Fails as a damaged column (database_error) without putting the stored
// value into the message.
AppError bad_column(int column, std::string_view what);

// An integer column that must fit an unsigned field of `max`.
Result<std::uint64_t> column_unsigned(const Statement& row, int column, std::uint64_t max);
Result<std::optional<std::uint64_t>> column_optional_unsigned(const Statement& row, int column, std::uint64_t max);

// A date column parsed with parse_date (its own invalid_date on failure).
Result<Date> column_date(const Statement& row, int column);

// The text form of an optional date, for binding; absent stays absent.
std::optional<std::string> optional_date_text(const std::optional<Date>& date);

}  // namespace ov::repo_detail
