// The budget report: each month's spending against the overall limit in force
// then, and the last month's categories against their own limits.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "services/planning/budgets.h"
#include "services/reports/engine.h"
#include "services/reports/whole_percent.h"

namespace ov {
namespace {

inline constexpr std::int64_t kMostMonths = 36;

Date first_of_month(Date date) { return Date{date.year, date.month, 1}; }

std::int64_t month_index(Date date) { return std::int64_t{date.year} * 12 + (date.month - 1); }

// The first days of the report's months, ascending.
Result<std::vector<Date>> report_months(const ReportRequest& request) {
  const Date last = first_of_month(request.to.value_or(request.today));
  const Date first = request.from ? first_of_month(*request.from) : last;
  std::vector<Date> months;
  if (first > last) return months;
  const std::int64_t span = std::min(month_index(last) - month_index(first) + 1, kMostMonths);
  for (std::int64_t back = span - 1; back >= 0; --back) {
    months.push_back(OV_TRY(add_months(last, static_cast<std::int32_t>(-back), 1)));
  }
  return months;
}

std::string month_name(Date month) { return month_label(month_text(month)); }

ReportRow line_row(std::string label, const BudgetLine& line) {
  return {ReportCell::make_text(std::move(label)), ReportCell::money(line.limit),
          ReportCell::money(line.spent),           ReportCell::money(line.remaining),
          ReportCell::money(line.over),            ReportCell::percent(whole_percent_tenths(line.percent))};
}

std::vector<ReportColumn> budget_columns(std::string first) {
  return {{std::move(first), ColumnKind::Text}, {"Sınır", ColumnKind::Money},     {"Harcanan", ColumnKind::Money},
          {"Kalan", ColumnKind::Money},         {"Aşım", ColumnKind::Money},      {"Kullanım", ColumnKind::Percent}};
}

}  // namespace

Result<ReportView> build_budget_report(const ReportContext& ctx) {
  const std::vector<Date> months = OV_TRY(report_months(ctx.request));
  ReportChart chart;
  chart.kind = ChartKind::Progress;
  chart.title = "Bütçe kullanım oranı";
  ReportSeries usage{"Kullanım", Tone::Neutral, {}};
  ReportTable monthly;
  monthly.title = "Aylık harcama sınırı";
  monthly.columns = budget_columns("Ay");
  BudgetView last;
  for (const Date month : months) {
    last = OV_TRY(compute_month_budget(ctx.connection, ctx.book.id, month));
    const std::string label = month_name(month);
    if (!last.general) {
      monthly.rows.push_back({ReportCell::make_text(label), ReportCell::empty(), ReportCell::money(last.total_spent),
                              ReportCell::empty(), ReportCell::empty(), ReportCell::empty()});
      continue;
    }
    chart.labels.push_back(label);
    usage.values.push_back(whole_percent_tenths(last.general->percent));
    monthly.rows.push_back(line_row(label, *last.general));
  }
  monthly.row_count = months.size();
  monthly.note = "Sınır konmamış aylarda yalnız harcanan tutar gösterilir.";

  std::string period;
  if (months.empty()) {
    period = report_period_text(ctx.request);
  } else if (months.size() == 1) {
    period = month_name(months.front());
  } else {
    period = month_name(months.front()) + " – " + month_name(months.back());
  }
  ReportView view = new_report_view(ctx.book, ctx.request, "Bütçe gerçekleşmeleri", std::move(period));
  if (!chart.labels.empty()) {
    chart.series.push_back(std::move(usage));
    view.charts.push_back(std::move(chart));
  }
  view.tables.push_back(std::move(monthly));
  if (!months.empty() && !last.categories.empty()) {
    ReportTable categories;
    categories.title = "Kategori sınırları — " + month_name(months.back());
    categories.columns = budget_columns("Kategori");
    for (const BudgetLine& line : last.categories) categories.rows.push_back(line_row(line.name, line));
    categories.row_count = last.categories.size();
    view.tables.push_back(std::move(categories));
  }
  view.notes.push_back(
      "Harcanan tutar gerçekleşmiş giderlerdir (Giderler ekranıyla aynı). Her ay, o ay geçerli olan sınırla "
      "gösterilir.");
  return view;
}

}  // namespace ov
