// The summary report: income, expense and their difference over the period,
// month by month, on the accrual basis.
#include <string_view>
#include <vector>

#include "core/money.h"
#include "services/reports/engine.h"
#include "storage/db.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

// Each income and expense account sums its own slice of lines_ledger for
// each month between the period's first and last posted line: index-only
// ranges, with no look-up of the account for each line and no sort of the
// lines into months. The inner LIMIT -1 keeps each sum from being run again
// for every use of it outside; a month only counts when some account has a
// line in it, as when the lines themselves are grouped.
constexpr std::string_view kMonthTotalsSql =
    "WITH RECURSIVE\n"
    "span(lo, hi) AS (SELECT\n"
    "(SELECT MIN(entry_date) FROM entry_lines WHERE book_id = ?1 AND posted = 1 AND entry_date BETWEEN ?2 AND ?3),\n"
    "(SELECT MAX(entry_date) FROM entry_lines WHERE book_id = ?1 AND posted = 1 AND entry_date BETWEEN ?2 AND ?3)),\n"
    "months(m) AS (SELECT substr(lo, 1, 7) FROM span WHERE lo IS NOT NULL\n"
    "UNION ALL SELECT strftime('%Y-%m', m || '-01', '+1 month') FROM months, span WHERE m < substr(hi, 1, 7))\n"
    "SELECT m,\n"
    "COALESCE(SUM(CASE WHEN type = 'INCOME' THEN -amount END), 0),\n"
    "COALESCE(SUM(CASE WHEN type = 'EXPENSE' THEN amount END), 0)\n"
    "FROM (SELECT m, a.type AS type,\n"
    "(SELECT SUM(l.amount) FROM entry_lines l\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id\n"
    "AND l.entry_date BETWEEN max(m || '-00', ?2) AND min(m || '-99', ?3)) AS amount\n"
    "FROM accounts a CROSS JOIN months\n"
    "WHERE a.book_id = ?1 AND a.type IN ('INCOME', 'EXPENSE') LIMIT -1)\n"
    "GROUP BY m\n"
    "HAVING COUNT(amount) > 0\n"
    "ORDER BY m";

Result<std::vector<MonthTotalsRow>> month_totals(const ReportContext& ctx) {
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kMonthTotalsSql));
  statement.bind_int64(1, ctx.book.id)
      .bind_text(2, from_bound_text(ctx.request.from))
      .bind_text(3, to_bound_text(ctx.request.to));
  std::vector<MonthTotalsRow> months;
  while (auto row = OV_TRY(read_month_totals_row(statement))) months.push_back(std::move(*row));
  return months;
}

}  // namespace

Result<ReportView> build_summary_report(const ReportContext& ctx) {
  const std::vector<MonthTotalsRow> months = OV_TRY(month_totals(ctx));

  Amount total_income = 0;
  Amount total_expense = 0;
  ReportTable table;
  table.title = "Ay ay gelir ve gider";
  table.columns = {{"Ay", ColumnKind::Text},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money}};
  ReportChart chart{
      ChartKind::Bars, "Aylık gelir ve gider", {}, {{"Gelir", Tone::Income, {}}, {"Gider", Tone::Expense, {}}}};
  for (const MonthTotalsRow& month : months) {
    total_income = OV_TRY(checked_add(total_income, month.first));
    total_expense = OV_TRY(checked_add(total_expense, month.second));
    const Amount difference = OV_TRY(checked_sub(month.first, month.second));
    const std::string label = month_label(month.month);
    table.rows.push_back({ReportCell::make_text(label), ReportCell::money(month.first),
                          ReportCell::money(month.second), ReportCell::money(difference)});
    chart.labels.push_back(label);
    chart.series[0].values.push_back(month.first);
    chart.series[1].values.push_back(month.second);
  }
  const Amount difference = OV_TRY(checked_sub(total_income, total_expense));
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(total_income),
                          ReportCell::money(total_expense), ReportCell::money(difference)};
  table.row_count = months.size();

  ReportView view = new_report_view(ctx.book, ctx.request, std::string(report_title("summary")),
                                    report_period_text(ctx.request));
  view.stats = {money_stat("Toplam gelir", total_income, Tone::Income),
                money_stat("Toplam gider", total_expense, Tone::Expense),
                money_stat("Gelir-gider farkı", difference)};
  if (!months.empty()) view.charts.push_back(std::move(chart));
  view.tables.push_back(std::move(table));
  view.notes.emplace_back(kAccrualNote);
  return view;
}

}  // namespace ov
