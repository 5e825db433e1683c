// The income and expense reports: totals, the split over top-level categories
// and the records of one direction, newest first.
#include <string>
#include <vector>

#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "storage/repo/filters.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

struct DirectionWords {
  std::string_view title;
  std::string_view total_label;
  Tone tone;
  std::string_view chart_title;
  std::string_view records_title;
};

DirectionWords direction_words(IncomeExpenseDirection direction) {
  if (direction == IncomeExpenseDirection::Income) {
    return {"Gelir raporu", "Toplam gelir", Tone::Income, "Gelirlerin kategorilere dağılımı", "Gelir kayıtları"};
  }
  return {"Gider raporu", "Toplam gider", Tone::Expense, "Giderlerin kategorilere dağılımı", "Gider kayıtları"};
}

ReportTable category_table(const std::vector<CategoryGroup>& groups, Amount total) {
  ReportTable table;
  table.title = "Kategorilere göre";
  table.columns = {{"Kategori", ColumnKind::Text}, {"Tutar", ColumnKind::Money}, {"Pay", ColumnKind::Percent}};
  for (const CategoryGroup& group : groups) {
    table.rows.push_back(
        {ReportCell::make_text(group.name), ReportCell::money(group.amount), share_cell(group.amount, total)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(total), ReportCell::empty()};
  table.row_count = groups.size();
  return table;
}

Result<ReportTable> records_table(const ReportContext& ctx, bool income, const TransactionFilter& filter,
                                  const TransactionTotals& totals, std::string_view title) {
  ReportTable table;
  table.title = std::string(title);
  table.columns = {{"Tarih", ColumnKind::Date},
                   {"Kategori", ColumnKind::Text},
                   {"Açıklama", ColumnKind::Text},
                   {"Hesap", ColumnKind::Text},
                   {"Tutar", ColumnKind::Money}};
  const std::int64_t wanted = report_rows_wanted(ctx, totals.count);
  OV_TRY(read_report_pages(0, wanted, [&](std::int64_t limit, std::int64_t offset) -> Result<std::int64_t> {
    const std::vector<TransactionRow> page =
        OV_TRY(query_transactions(ctx.connection, ctx.book.id, income, filter, limit, offset));
    for (const TransactionRow& row : page) {
      table.rows.push_back({ReportCell::make_date(row.date), text_cell_or_empty(row.category),
                            text_cell_or_empty(row.description), text_cell_or_empty(row.account),
                            ReportCell::money(row.amount)});
    }
    return static_cast<std::int64_t>(page.size());
  }));
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(), ReportCell::empty(),
                          ReportCell::empty(), ReportCell::money(totals.total)};
  table.row_count = static_cast<std::uint64_t>(totals.count);
  return table;
}

}  // namespace

Result<ReportView> build_income_expense_report(const ReportContext& ctx, IncomeExpenseDirection direction) {
  const bool income = direction == IncomeExpenseDirection::Income;
  const DirectionWords words = direction_words(direction);
  const TransactionFilter filter{.from = ctx.request.from, .to = ctx.request.to};

  const TransactionTotals totals = OV_TRY(count_transactions(ctx.connection, ctx.book.id, income, filter));
  const std::vector<CategoryGroup> groups = OV_TRY(income_expense_groups(ctx, direction));
  ReportTable records = OV_TRY(records_table(ctx, income, filter, totals, words.records_title));

  ReportView view =
      new_report_view(ctx.book, ctx.request, std::string(words.title), report_period_text(ctx.request));
  view.stats = {money_stat(std::string(words.total_label), totals.total, words.tone),
                ReportStat{"Kayıt sayısı", count_cell(totals.count), std::nullopt, std::nullopt}};
  if (auto chart = category_share_chart(std::string(words.chart_title), words.tone, groups)) {
    view.charts.push_back(std::move(*chart));
  }
  view.tables.push_back(category_table(groups, totals.total));
  view.tables.push_back(std::move(records));
  view.notes.emplace_back(kAccrualNote);
  return view;
}

}  // namespace ov
