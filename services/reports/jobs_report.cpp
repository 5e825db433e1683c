// The jobs report: each job's customer, agreed amount, income, expense, what is
// still to collect or to record, and its income by category.
#include <string>

#include "core/money.h"
#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "services/reports/work_tables.h"

namespace ov {
namespace {

struct JobSums {
  Amount receivable = 0;
  Amount unbilled = 0;
};

Result<JobSums> open_sums(const ActivitySelection& jobs) {
  JobSums sums;
  for (const ActivityView& job : jobs) sums.receivable = OV_TRY(checked_add(sums.receivable, job.receivable));
  for (const ActivityView& job : jobs) {
    if (job.unbilled) sums.unbilled = OV_TRY(checked_add(sums.unbilled, *job.unbilled));
  }
  return sums;
}

Result<ReportTable> job_table(const ActivitySelection& jobs, const JobSums& open) {
  Amount income = 0;
  for (const ActivityView& job : jobs) income = OV_TRY(checked_add(income, job.income));
  Amount expense = 0;
  for (const ActivityView& job : jobs) expense = OV_TRY(checked_add(expense, job.expense));
  Amount net = 0;
  for (const ActivityView& job : jobs) net = OV_TRY(checked_add(net, job.net));

  ReportTable table;
  table.title = "İş ve müşteri bazlı gelir-gider";
  table.columns = {{"İş", ColumnKind::Text},
                   {"Müşteri", ColumnKind::Text},
                   {"Anlaşılan tutar", ColumnKind::Money},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money},
                   {"Bekleyen tahsilat", ColumnKind::Money},
                   {"Henüz kaydedilmemiş kalan", ColumnKind::Money}};
  for (const ActivityView& job : jobs) {
    table.rows.push_back({ReportCell::make_text(job.name), text_cell_or_empty(job.party_name),
                          ReportCell::money_or_empty(job.agreed), ReportCell::money(job.income),
                          ReportCell::money(job.expense), ReportCell::money(job.net),
                          ReportCell::money(job.receivable), ReportCell::money_or_empty(job.unbilled)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(), ReportCell::empty(),
                          ReportCell::money(income),       ReportCell::money(expense),
                          ReportCell::money(net),          ReportCell::money(open.receivable),
                          ReportCell::money(open.unbilled)};
  table.row_count = jobs.size();
  table.note =
      "Bekleyen tahsilat: kesilmiş ama tahsil edilmemiş tutar (bugünkü durum). Henüz kaydedilmemiş kalan: "
      "anlaşılan tutarın gelir olarak yazılmamış kısmı; anlaşılan tutar girilmemişse boştur.";
  return table;
}

}  // namespace

Result<ReportView> build_jobs_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "GENERAL",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  const ActivitySelection jobs = select_activities_by_kind(list, {"JOB"});
  const JobSums open = OV_TRY(open_sums(jobs));

  ReportView view = new_report_view(ctx.book, ctx.request, "İş ve müşteri raporu", report_period_text(ctx.request));
  view.stats = OV_TRY(selection_total_stats(jobs));
  view.stats.push_back(money_stat("Bekleyen tahsilat", open.receivable));
  ReportTable results = OV_TRY(job_table(jobs, open));
  ReportTable income = OV_TRY(
      activity_category_table(ctx, "Alınan avanslar ve diğer gelirler", "İş", jobs, CategorySide::Income));
  view.tables.push_back(std::move(results));
  view.tables.push_back(set_table_note(std::move(income),
                                       "Her sütun bir gelir kategorisidir. Avans, alındığı gün gelirdir ve bir kez "
                                       "sayılır; tahsilat ikinci kez gelir yazmaz."));
  view.notes.push_back(std::string(kNoStockNote));
  return view;
}

}  // namespace ov
