// The headline figures, activity selections and per-activity and
// per-category tables that the work reports share.
#include "services/reports/work_tables.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "core/amount_text.h"
#include "core/money.h"
#include "storage/db.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kActivityCategorySql =
    "SELECT l.activity_id, a.name, a.type, SUM(l.amount)\n"
    "       FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "       WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id IS NOT NULL\n"
    "       AND a.type IN ('INCOME', 'EXPENSE')\n"
    "       AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    "       GROUP BY l.activity_id, a.id\n"
    "       HAVING SUM(l.amount) <> 0\n"
    "       ORDER BY a.type, a.name";

std::vector<ReportStat> three_stats(Amount income, Amount expense, Amount difference) {
  std::vector<ReportStat> stats;
  stats.push_back(money_stat("Toplam gelir", income, Tone::Income));
  stats.push_back(money_stat("Toplam gider", expense, Tone::Expense));
  stats.push_back(money_stat("Gelir-gider farkı", difference));
  return stats;
}

struct SelectionSums {
  Amount income = 0;
  Amount expense = 0;
};

// Income first, so that its overflow is the one reported when both overflow.
Result<SelectionSums> sum_selection(const ActivitySelection& selection) {
  SelectionSums sums;
  for (const ActivityView& activity : selection) sums.income = OV_TRY(checked_add(sums.income, activity.income));
  for (const ActivityView& activity : selection) sums.expense = OV_TRY(checked_add(sums.expense, activity.expense));
  return sums;
}

}  // namespace

std::string work_activity_label(const ActivityView& activity) {
  std::string label = activity.name;
  if (const std::optional<std::string> season = non_empty_trimmed(activity.season)) label += " " + *season;
  return label;
}

ReportCell work_number_cell(const std::optional<std::string>& text) {
  return text ? ReportCell::number(*text) : ReportCell::empty();
}

ReportCell work_quantity_cell(const std::optional<std::string>& text, const std::optional<std::string>& unit) {
  if (!text) return ReportCell::empty();
  if (unit && !unit->empty()) return ReportCell::number(*text + " " + *unit);
  return ReportCell::number(*text);
}

std::vector<ReportStat> activity_total_stats(const ActivityList& list) {
  return three_stats(list.income, list.expense, list.net);
}

ActivitySelection select_activities_by_kind(const ActivityList& list, std::initializer_list<std::string_view> kinds) {
  ActivitySelection selection;
  for (const ActivityView& activity : list.activities) {
    if (std::find(kinds.begin(), kinds.end(), std::string_view(activity.kind)) != kinds.end()) {
      selection.emplace_back(activity);
    }
  }
  return selection;
}

Result<std::vector<ReportStat>> selection_total_stats(const ActivitySelection& selection) {
  const SelectionSums sums = OV_TRY(sum_selection(selection));
  return three_stats(sums.income, sums.expense, OV_TRY(checked_sub(sums.income, sums.expense)));
}

Result<ReportTable> activity_result_table(std::string title, std::string first_column,
                                          const ActivitySelection& selection) {
  const SelectionSums sums = OV_TRY(sum_selection(selection));
  const Amount difference = OV_TRY(checked_sub(sums.income, sums.expense));
  ReportTable table;
  table.title = std::move(title);
  table.columns = {{std::move(first_column), ColumnKind::Text},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money}};
  for (const ActivityView& activity : selection) {
    table.rows.push_back({ReportCell::make_text(work_activity_label(activity)), ReportCell::money(activity.income),
                          ReportCell::money(activity.expense), ReportCell::money(activity.net)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(sums.income),
                          ReportCell::money(sums.expense),
                          ReportCell::money(difference)};
  table.row_count = selection.size();
  return table;
}

Result<ReportTable> activity_category_table(const ReportContext& ctx, std::string title, std::string first_column,
                                            const ActivitySelection& selection, CategorySide side) {
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kActivityCategorySql));
  statement.bind_int64(1, ctx.book.id)
      .bind_optional_text(2, repo_detail::optional_date_text(ctx.request.from))
      .bind_optional_text(3, repo_detail::optional_date_text(ctx.request.to));

  const bool want_income = side == CategorySide::Income;
  auto selected = [&selection](std::int64_t activity_id) {
    return std::any_of(selection.begin(), selection.end(),
                       [activity_id](const ActivityView& activity) { return activity.id == activity_id; });
  };
  std::vector<std::string> categories;
  // (activity, category column) → sum of the kept rows.
  std::map<std::pair<std::int64_t, std::size_t>, Amount> cells;
  while (const std::optional<ActivityCategoryTotal> row = OV_TRY(read_activity_category_row(statement))) {
    if (row->income != want_income || !selected(row->activity_id)) continue;
    auto found = std::find(categories.begin(), categories.end(), row->name);
    const std::size_t column = static_cast<std::size_t>(found - categories.begin());
    if (found == categories.end()) categories.push_back(row->name);
    Amount& cell = cells[{row->activity_id, column}];
    cell = OV_TRY(checked_add(cell, row->amount));
  }

  ReportTable table;
  table.title = std::move(title);
  table.columns.push_back({std::move(first_column), ColumnKind::Text});
  for (const std::string& category : categories) table.columns.push_back({category, ColumnKind::Money});
  table.columns.push_back({"Toplam", ColumnKind::Money});

  std::vector<Amount> column_totals(categories.size(), 0);
  Amount grand_total = 0;
  for (const ActivityView& activity : selection) {
    ReportRow row{ReportCell::make_text(work_activity_label(activity))};
    Amount row_total = 0;
    for (std::size_t column = 0; column < categories.size(); ++column) {
      const auto cell = cells.find({activity.id, column});
      const Amount sum = cell == cells.end() ? 0 : cell->second;
      row.push_back(sum == 0 ? ReportCell::empty() : ReportCell::money(sum));
      row_total = OV_TRY(checked_add(row_total, sum));
      column_totals[column] = OV_TRY(checked_add(column_totals[column], sum));
    }
    row.push_back(ReportCell::money(row_total));
    grand_total = OV_TRY(checked_add(grand_total, row_total));
    table.rows.push_back(std::move(row));
  }

  ReportRow total{ReportCell::make_text("Toplam")};
  for (const Amount column_total : column_totals) total.push_back(ReportCell::money(column_total));
  total.push_back(ReportCell::money(grand_total));
  table.total = std::move(total);
  table.row_count = selection.size();
  return table;
}

ReportTable set_table_note(ReportTable table, std::string note) {
  table.note = std::move(note);
  return table;
}

Result<std::vector<ReportRow>> party_balance_rows(const std::vector<PartyBalance>& parties) {
  std::vector<ReportRow> rows;
  rows.reserve(parties.size());
  for (const PartyBalance& party : parties) {
    const Amount net = OV_TRY(checked_sub(party.receivable, party.payable));
    rows.push_back({ReportCell::make_text(party.name), ReportCell::money(party.receivable),
                    ReportCell::money(party.payable), ReportCell::money(net)});
  }
  return rows;
}

Result<PartyBalanceTable> open_party_balance_table(const ReportContext& ctx, std::string title,
                                                   PartyBalanceColumns columns) {
  std::vector<PartyBalance> parties = OV_TRY(party_balances(ctx.connection, ctx.book.id));
  std::erase_if(parties, [](const PartyBalance& party) { return party.receivable == 0 && party.payable == 0; });
  PartyBalanceTable out;
  for (const PartyBalance& party : parties) {
    out.receivable = OV_TRY(checked_add(out.receivable, party.receivable));
    out.payable = OV_TRY(checked_add(out.payable, party.payable));
  }
  const Amount net = OV_TRY(checked_sub(out.receivable, out.payable));

  ReportTable& table = out.table;
  table.title = std::move(title);
  table.columns = {{std::move(columns.party), ColumnKind::Text},
                   {std::move(columns.receivable), ColumnKind::Money},
                   {std::move(columns.payable), ColumnKind::Money},
                   {"Net", ColumnKind::Money}};
  table.rows = OV_TRY(party_balance_rows(parties));
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(out.receivable),
                          ReportCell::money(out.payable), ReportCell::money(net)};
  table.row_count = table.rows.size();
  return out;
}

}  // namespace ov
