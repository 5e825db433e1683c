// Collecting the records of a repository's row reader in the tests: from a
// reader of the current row, or from a reader that steps on its own.
#pragma once

#include <optional>
#include <vector>

#include "core/error.h"
#include "storage/statement.h"

namespace ov::testing {

// `reader` converts the current row; the statement is stepped here.
template <class Row, class Reader>
Result<std::vector<Row>> read_rows(Statement& statement, Reader reader) {
  std::vector<Row> rows;
  while (OV_TRY(statement.step())) rows.push_back(OV_TRY(reader(statement)));
  return rows;
}

// `reader` steps itself and reports the end with nothing.
template <class Row, class Reader>
Result<std::vector<Row>> pull_rows(Statement& statement, Reader reader) {
  std::vector<Row> rows;
  while (true) {
    std::optional<Row> row = OV_TRY(reader(statement));
    if (!row) return rows;
    rows.push_back(std::move(*row));
  }
}

}  // namespace ov::testing
