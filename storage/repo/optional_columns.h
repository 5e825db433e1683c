// Reading an optional date column: absent for NULL, otherwise parsed with
// parse_date, whose invalid_date ends the read.
#pragma once

#include <optional>
#include <string>

#include "core/date.h"
#include "core/error.h"
#include "storage/statement.h"

namespace ov::repo_detail {

Result<std::optional<Date>> parse_optional_date(const std::optional<std::string>& text);
Result<std::optional<Date>> column_optional_date(const Statement& row, int column);

}  // namespace ov::repo_detail
