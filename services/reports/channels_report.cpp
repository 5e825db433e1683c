// The sales channels report: income, expense and the spread of expenses per channel.
#include <string>

#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/work_tables.h"

namespace ov {

Result<ReportView> build_channels_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "GENERAL",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  const ActivitySelection channels = select_activities_by_kind(list, {"CHANNEL"});
  ReportView view = new_report_view(ctx.book, ctx.request, "Satış kanalı raporu", report_period_text(ctx.request));
  view.stats = OV_TRY(selection_total_stats(channels));
  if (!channels.empty()) {
    ReportChart chart;
    chart.kind = ChartKind::Bars;
    chart.title = "Kanallara göre gelir ve gider";
    ReportSeries income{"Gelir", Tone::Income, {}};
    ReportSeries expense{"Gider", Tone::Expense, {}};
    for (const ActivityView& channel : channels) {
      chart.labels.push_back(channel.name);
      income.values.push_back(channel.income);
      expense.values.push_back(channel.expense);
    }
    chart.series = {std::move(income), std::move(expense)};
    view.charts.push_back(std::move(chart));
  }
  ReportTable results = OV_TRY(activity_result_table("Satış kanalı bazlı gelir-gider", "Satış kanalı", channels));
  ReportTable costs = OV_TRY(activity_category_table(ctx, "Komisyon, kargo, reklam ve diğer giderler", "Satış kanalı",
                                                     channels, CategorySide::Expense));
  view.tables.push_back(std::move(results));
  view.tables.push_back(
      set_table_note(std::move(costs), "Her sütun bir gider kategorisidir; yalnız kanala bağlanmış kayıtlar sayılır."));
  view.notes.push_back(std::string(kNoStockNote));
  return view;
}

}  // namespace ov
