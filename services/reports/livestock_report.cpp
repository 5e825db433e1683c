// The livestock report: size, production, income, expense and unit costs per herd.
#include <optional>
#include <string>

#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/work_tables.h"

namespace ov {

Result<ReportView> build_livestock_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "LIVESTOCK",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  ReportView view = new_report_view(ctx.book, ctx.request, "Hayvancılık raporu", report_period_text(ctx.request));
  view.stats = activity_total_stats(list);

  ReportTable table;
  table.title = "Hayvan grubu bazlı gelir, gider, üretim ve birim maliyet";
  table.columns = {{"Hayvan grubu", ColumnKind::Text},
                   {"Hayvan sayısı", ColumnKind::Number},
                   {"Üretim", ColumnKind::Number},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money},
                   {"Hayvan başına maliyet", ColumnKind::Money},
                   {"Hayvan başına üretim", ColumnKind::Number},
                   {"Birim maliyet", ColumnKind::Money}};
  for (const ActivityView& herd : list.activities) {
    table.rows.push_back({ReportCell::make_text(herd.name), work_number_cell(herd.measure_text),
                          work_quantity_cell(herd.output_text, herd.output_unit), ReportCell::money(herd.income),
                          ReportCell::money(herd.expense), ReportCell::money(herd.net),
                          ReportCell::money_or_empty(herd.cost_per_measure),
                          work_quantity_cell(herd.output_per_measure_text, herd.output_unit),
                          ReportCell::money_or_empty(herd.cost_per_output)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(),         ReportCell::empty(),
                          ReportCell::money(list.income),  ReportCell::money(list.expense), ReportCell::money(list.net),
                          ReportCell::empty(),             ReportCell::empty(),         ReportCell::empty()};
  table.row_count = list.activities.size();
  table.note = std::string(kEmptyCellNote);
  view.tables.push_back(std::move(table));
  view.notes.push_back(
      "Hayvan alışı giderdir; hayvanların bugünkü değeri bu raporda yer almaz. Gelir-gider farkı kesin net kâr "
      "değildir.");
  return view;
}

}  // namespace ov
