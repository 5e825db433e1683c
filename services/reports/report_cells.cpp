// Blank-aware cells, shares and the category groups of the income, expense
// and categories reports.
#include "services/reports/report_cells.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/money.h"
#include "core/unicode_text.h"

namespace ov {

ReportCell text_cell_or_empty(const std::optional<std::string>& text) {
  if (!text || trim_white_space(*text).empty()) return ReportCell::empty();
  return ReportCell::make_text(*text);
}

ReportCell count_cell(std::int64_t count) { return ReportCell::number(std::to_string(count)); }

ReportCell share_cell(Amount amount, Amount total) {
  if (total <= 0) return ReportCell::empty();
  const __int128 tenths = static_cast<__int128>(amount) * 1000 / total;
  if (tenths > std::numeric_limits<std::int64_t>::max() || tenths < std::numeric_limits<std::int64_t>::min()) {
    return ReportCell::empty();
  }
  return ReportCell::percent(static_cast<std::int64_t>(tenths));
}

Result<std::vector<CategoryGroup>> group_category_totals(const std::vector<CategoryTotal>& rows) {
  std::vector<CategoryGroup> groups;
  for (const CategoryTotal& row : rows) {
    const std::string& name = row.parent_name ? *row.parent_name : row.name;
    const auto found = std::ranges::find(groups, name, &CategoryGroup::name);
    if (found == groups.end()) {
      groups.push_back({name, row.amount});
    } else {
      found->amount = OV_TRY(checked_add(found->amount, row.amount));
    }
  }
  std::ranges::stable_sort(groups, [](const CategoryGroup& a, const CategoryGroup& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    return a.name < b.name;
  });
  return groups;
}

Result<std::vector<CategoryGroup>> income_expense_groups(const ReportContext& ctx, IncomeExpenseDirection direction) {
  const bool income = direction == IncomeExpenseDirection::Income;
  const std::vector<CategoryTotal> rows =
      OV_TRY(category_sums(ctx.connection, ctx.book.id, income, ctx.request.from, ctx.request.to));
  return group_category_totals(rows);
}

std::optional<ReportChart> category_share_chart(std::string title, Tone tone, const std::vector<CategoryGroup>& groups) {
  ReportChart chart{ChartKind::Share, std::move(title), {}, {{"Tutar", tone, {}}}};
  for (const CategoryGroup& group : groups) {
    if (group.amount <= 0) continue;
    chart.labels.push_back(group.name);
    chart.series[0].values.push_back(group.amount);
  }
  if (chart.labels.empty()) return std::nullopt;
  return chart;
}

}  // namespace ov
