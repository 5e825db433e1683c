// Cells and category groups shared by the income, expense, categories,
// statement and list reports: blank-aware text cells, counts, shares of a
// total, and income or expense summed by top-level category.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/error.h"
#include "services/reports/engine.h"
#include "storage/repo/reports.h"

namespace ov {

// The text as stored, or an empty cell when it is absent or holds nothing but
// white space.
ReportCell text_cell_or_empty(const std::optional<std::string>& text);

// A count as plain decimal digits, without grouping.
ReportCell count_cell(std::int64_t count);

// amount × 1000 ÷ total in tenths of a percent, truncated toward zero. Empty
// when the total is zero or negative (a share of nothing means nothing) or
// when the quotient does not fit 64 bits.
ReportCell share_cell(Amount amount, Amount total);

// A top-level category with everything booked on it and on its children.
struct CategoryGroup {
  std::string name;
  Amount amount = 0;

  bool operator==(const CategoryGroup&) const = default;
};

// Groups the rows of one direction under their top-level name (byte-equal
// names merge), then orders them by amount descending, equal amounts by
// name. amount_overflow when a group's sum leaves 64 bits.
Result<std::vector<CategoryGroup>> group_category_totals(const std::vector<CategoryTotal>& rows);

// The period's category groups of one direction.
Result<std::vector<CategoryGroup>> income_expense_groups(const ReportContext& ctx, IncomeExpenseDirection direction);

// A share chart of the groups above zero; nothing when no group is.
std::optional<ReportChart> category_share_chart(std::string title, Tone tone, const std::vector<CategoryGroup>& groups);

}  // namespace ov
