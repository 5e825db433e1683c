// The branches report: income and expense of branches and other activities,
// their expenses by category, and today's open balances with parties.
#include <string>
#include <vector>

#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "services/reports/work_tables.h"

namespace ov {
namespace {

constexpr std::string_view kFirstColumn = "Şube ya da faaliyet";

Result<ReportTable> party_table(const ReportContext& ctx) {
  PartyBalanceTable parties = OV_TRY(open_party_balance_table(
      ctx, "Müşteri ve tedarikçi hesapları (" + report_date_text(ctx.request.today) + ")",
      {"Kişi ya da firma", "Bizim alacağımız", "Bizim borcumuz"}));
  return set_table_note(std::move(parties.table),
                        "Bu tablo dönemden bağımsızdır: bugünkü açık alacak ve borçları gösterir.");
}

}  // namespace

Result<ReportView> build_branches_report(const ReportContext& ctx) {
  const ActivityList list = OV_TRY(load_activity_list(ctx.connection, ctx.book.id, "GENERAL",
                                                      ActivityPeriod{ctx.request.from, ctx.request.to}));
  const ActivitySelection branches = select_activities_by_kind(list, {"PROJECT", "OTHER"});
  ReportView view =
      new_report_view(ctx.book, ctx.request, "Şube ve faaliyet raporu", report_period_text(ctx.request));
  view.stats = OV_TRY(selection_total_stats(branches));
  ReportTable results =
      OV_TRY(activity_result_table("Şube ve faaliyet bazlı gelir-gider", std::string(kFirstColumn), branches));
  ReportTable categories = OV_TRY(activity_category_table(ctx, "Giderlerin kategorilere dağılımı",
                                                          std::string(kFirstColumn), branches, CategorySide::Expense));
  ReportTable parties = OV_TRY(party_table(ctx));
  view.tables.push_back(std::move(results));
  view.tables.push_back(std::move(categories));
  view.tables.push_back(std::move(parties));
  view.notes.push_back(std::string(kNoStockNote));
  return view;
}

}  // namespace ov
