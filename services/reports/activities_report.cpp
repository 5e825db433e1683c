// The activities report: income, expense and difference of every activity,
// beside the records that carry none, adding up to the whole book's figures.
#include <string>
#include <string_view>

#include "core/money.h"
#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/work_tables.h"
#include "storage/db.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kUnassignedSql =
    "SELECT COALESCE(SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount END), 0),\n"
    "       COALESCE(SUM(CASE WHEN a.type = 'EXPENSE' THEN l.amount END), 0)\n"
    "       FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "       WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id IS NULL\n"
    "       AND a.type IN ('INCOME', 'EXPENSE')\n"
    "       AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)";

struct Unassigned {
  Amount income = 0;
  Amount expense = 0;
};

Result<Unassigned> unassigned_totals(const ReportContext& ctx) {
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kUnassignedSql));
  statement.bind_int64(1, ctx.book.id)
      .bind_optional_text(2, repo_detail::optional_date_text(ctx.request.from))
      .bind_optional_text(3, repo_detail::optional_date_text(ctx.request.to));
  OV_TRY(statement.step_row());
  Unassigned totals;
  totals.income = OV_TRY(statement.column_int64(0));
  totals.expense = OV_TRY(statement.column_int64(1));
  return totals;
}

std::string_view activity_kind_label(std::string_view kind) {
  if (kind == "FIELD") return "Tarla";
  if (kind == "SEASON") return "Üretim";
  if (kind == "HERD") return "Hayvan grubu";
  if (kind == "JOB") return "İş";
  if (kind == "CHANNEL") return "Satış kanalı";
  return "Faaliyet";
}

ReportRow money_row(std::string label, Amount income, Amount expense, Amount net) {
  return {ReportCell::make_text(std::move(label)), ReportCell::empty(), ReportCell::money(income),
          ReportCell::money(expense), ReportCell::money(net)};
}

}  // namespace

Result<ReportView> build_activities_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "ALL",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  const Unassigned unassigned = OV_TRY(unassigned_totals(ctx));
  const Amount unassigned_net = OV_TRY(checked_sub(unassigned.income, unassigned.expense));
  const Amount total_income = OV_TRY(checked_add(list.income, unassigned.income));
  const Amount total_expense = OV_TRY(checked_add(list.expense, unassigned.expense));
  const Amount total_net = OV_TRY(checked_sub(total_income, total_expense));

  ReportView view =
      new_report_view(ctx.book, ctx.request, "Faaliyet bazlı gelir-gider", report_period_text(ctx.request));
  view.stats = {money_stat("Faaliyetlere bağlı gelir", list.income, Tone::Income),
                money_stat("Faaliyetlere bağlı gider", list.expense, Tone::Expense),
                money_stat("Faaliyetlerin farkı", list.net)};

  ReportTable table;
  table.title = "Faaliyetler";
  table.columns = {{"Faaliyet", ColumnKind::Text},
                   {"Tür", ColumnKind::Text},
                   {"Gelir", ColumnKind::Money},
                   {"Gider", ColumnKind::Money},
                   {"Fark", ColumnKind::Money}};
  for (const ActivityView& activity : list.activities) {
    std::string label = work_activity_label(activity);
    if (activity.parent_name) label = "   ↳ " + label;
    table.rows.push_back({ReportCell::make_text(std::move(label)),
                          ReportCell::make_text(std::string(activity_kind_label(activity.kind))),
                          ReportCell::money(activity.income), ReportCell::money(activity.expense),
                          ReportCell::money(activity.net)});
  }
  table.rows.push_back(
      money_row("Faaliyete bağlı olmayan kayıtlar", unassigned.income, unassigned.expense, unassigned_net));
  table.total = money_row("Genel toplam", total_income, total_expense, total_net);
  table.row_count = list.activities.size() + 1;
  table.note =
      "Tarla satırı, o tarladaki üretimleri de içerir; genel toplamda her kayıt bir kez sayılır. Genel toplam, "
      "Gelir-gider özeti raporuyla aynıdır.";
  view.tables.push_back(std::move(table));
  view.notes.push_back(std::string(kNoStockNote));
  return view;
}

}  // namespace ov
