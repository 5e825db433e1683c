// Optional date columns of the planning and activity repositories.
#include "storage/repo/optional_columns.h"

namespace ov::repo_detail {

Result<std::optional<Date>> parse_optional_date(const std::optional<std::string>& text) {
  if (!text) return std::optional<Date>();
  return std::optional<Date>(OV_TRY(parse_date(*text)));
}

Result<std::optional<Date>> column_optional_date(const Statement& row, int column) {
  return parse_optional_date(OV_TRY(row.column_optional_text(column)));
}

}  // namespace ov::repo_detail
