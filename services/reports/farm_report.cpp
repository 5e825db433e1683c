// The farm report: cost, harvest and yield per field and product, with a season comparison.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/money.h"
#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "services/reports/work_tables.h"

namespace ov {
namespace {

std::string ownership_text(const std::optional<std::string>& ownership) {
  if (ownership == "RENTED") return "Kiralık";
  if (ownership == "OWNED") return "Kendi mülkü";
  return {};
}

ReportTable field_table(const ActivitySelection& fields) {
  ReportTable table;
  table.title = "Tarla bazlı";
  table.columns = {{"Tarla", ColumnKind::Text},  {"Alan (dekar)", ColumnKind::Number},
                   {"Mülkiyet", ColumnKind::Text}, {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money}, {"Fark", ColumnKind::Money},
                   {"Dekar başına maliyet", ColumnKind::Money}};
  for (const ActivityView& field : fields) {
    table.rows.push_back({ReportCell::make_text(field.name), work_number_cell(field.measure_text),
                          ReportCell::make_text(ownership_text(field.ownership)), ReportCell::money(field.income),
                          ReportCell::money(field.expense), ReportCell::money(field.net),
                          ReportCell::money_or_empty(field.cost_per_measure)});
  }
  table.row_count = fields.size();
  table.note = "Tarlanın tutarları, doğrudan tarlaya yazılan kayıtlar ile o tarladaki üretimlerin toplamıdır.";
  return table;
}

ReportTable production_table(const ActivitySelection& productions) {
  ReportTable table;
  table.title = "Ürün maliyeti, hasat ve verim";
  table.columns = {{"Ürün", ColumnKind::Text},
                   {"Sezon", ColumnKind::Text},
                   {"Tarla", ColumnKind::Text},
                   {"Ekilen alan (dekar)", ColumnKind::Number},
                   {"Hasat", ColumnKind::Number},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money},
                   {"Dekar başına maliyet", ColumnKind::Money},
                   {"Dekar başına verim", ColumnKind::Number},
                   {"Birim maliyet (başabaş fiyat)", ColumnKind::Money}};
  for (const ActivityView& production : productions) {
    table.rows.push_back({ReportCell::make_text(production.name), text_cell_or_empty(production.season),
                          text_cell_or_empty(production.parent_name), work_number_cell(production.measure_text),
                          work_quantity_cell(production.output_text, production.output_unit),
                          ReportCell::money(production.income), ReportCell::money(production.expense),
                          ReportCell::money(production.net), ReportCell::money_or_empty(production.cost_per_measure),
                          work_quantity_cell(production.output_per_measure_text, production.output_unit),
                          ReportCell::money_or_empty(production.cost_per_output)});
  }
  table.row_count = productions.size();
  table.note = std::string(kEmptyCellNote);
  return table;
}

Result<ReportTable> season_table(const std::vector<SeasonTotal>& seasons) {
  Amount income = 0;
  Amount expense = 0;
  for (const SeasonTotal& season : seasons) {
    income = OV_TRY(checked_add(income, season.income));
    expense = OV_TRY(checked_add(expense, season.expense));
  }
  const Amount net = OV_TRY(checked_sub(income, expense));
  ReportTable table;
  table.title = "Üretim sezonu karşılaştırması";
  table.columns = {{"Sezon", ColumnKind::Text},
                   {"Gelir", ColumnKind::Money},
                   {"Maliyet", ColumnKind::Money},
                   {"Fark", ColumnKind::Money}};
  for (const SeasonTotal& season : seasons) {
    table.rows.push_back({ReportCell::make_text(season.season), ReportCell::money(season.income),
                          ReportCell::money(season.expense), ReportCell::money(season.net)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(income), ReportCell::money(expense),
                          ReportCell::money(net)};
  table.row_count = seasons.size();
  table.note =
      "Yalnız üretimlere bağlı kayıtlar. Doğrudan tarlaya yazılan giderler (ör. arazi kirası) tarla tablosunda "
      "görünür.";
  return table;
}

}  // namespace

Result<ReportView> build_farm_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "FARM",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  const ActivitySelection fields = select_activities_by_kind(list, {"FIELD"});
  const ActivitySelection productions = select_activities_by_kind(list, {"SEASON"});
  // Tabled oldest season first and charted newest first, whatever order the
  // list keeps them in.
  std::vector<SeasonTotal> seasons = list.seasons;
  std::stable_sort(seasons.begin(), seasons.end(),
                   [](const SeasonTotal& a, const SeasonTotal& b) { return a.season < b.season; });

  ReportView view =
      new_report_view(ctx.book, ctx.request, "Tarla ve üretim raporu", report_period_text(ctx.request));
  view.stats = activity_total_stats(list);
  if (!seasons.empty()) {
    ReportChart chart;
    chart.kind = ChartKind::Bars;
    chart.title = "Sezonlara göre gelir ve maliyet";
    ReportSeries income{"Gelir", Tone::Income, {}};
    ReportSeries expense{"Maliyet", Tone::Expense, {}};
    for (auto season = seasons.rbegin(); season != seasons.rend(); ++season) {
      chart.labels.push_back(season->season);
      income.values.push_back(season->income);
      expense.values.push_back(season->expense);
    }
    chart.series = {std::move(income), std::move(expense)};
    view.charts.push_back(std::move(chart));
  }
  view.tables.push_back(field_table(fields));
  view.tables.push_back(production_table(productions));
  view.tables.push_back(OV_TRY(season_table(seasons)));
  view.notes.push_back(
      "Satılmamış ürün gelir sayılmaz; gelir yalnız kaydedilen satışlardır. Birim maliyet, üretimin tamamına göre "
      "hesaplanır ve başabaş satış fiyatına eşittir.");
  return view;
}

}  // namespace ov
