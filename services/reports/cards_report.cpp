// The cards report: one credit card's statement over the period, with where
// the card stands today (debt, limit and its last statement).
#include <optional>
#include <vector>

#include "services/credit/cards.h"
#include "services/reports/engine.h"

namespace ov {
namespace {

// The first card still in use; the first card when all are archived.
std::optional<std::int64_t> default_card(const std::vector<Account>& accounts) {
  std::optional<std::int64_t> first;
  for (const Account& account : accounts) {
    if (account.subtype != AccountSubtype::CreditCard) continue;
    if (!account.archived_at) return account.id;
    if (!first) first = account.id;
  }
  return first;
}

ReportTable last_statement_table(const CardStatement& statement) {
  ReportTable table;
  table.title = "Son ekstre";
  table.columns = {{"Hesap kesim", ColumnKind::Date},
                   {"Son ödeme", ColumnKind::Date},
                   {"Ekstre borcu", ColumnKind::Money},
                   {"Ödenen", ColumnKind::Money},
                   {"Kalan", ColumnKind::Money}};
  table.rows.push_back({ReportCell::make_date(statement.closing),
                        statement.due ? ReportCell::make_date(*statement.due) : ReportCell::empty(),
                        ReportCell::money(statement.balance), ReportCell::money(statement.paid),
                        ReportCell::money(statement.remaining)});
  table.row_count = 1;
  return table;
}

}  // namespace

Result<ReportView> build_cards_report(const ReportContext& ctx) {
  const std::vector<Account> accounts = OV_TRY(load_money_accounts(ctx.connection, ctx.book.id));
  const std::optional<std::int64_t> card = ctx.request.account_id ? ctx.request.account_id : default_card(accounts);
  if (!card) {
    ReportView view =
        new_report_view(ctx.book, ctx.request, "Kredi kartı hareketleri", report_period_text(ctx.request));
    view.notes.push_back("Bu defterde kredi kartı yok. Kart, Hesaplar ekranından eklenir.");
    return view;
  }

  ReportView view = OV_TRY(build_account_statement(ctx, *card, true));
  const CardOverview overview = OV_TRY(compute_card_overview(ctx.connection, ctx.book.id, *card, ctx.request.today));
  view.stats.push_back(money_stat("Bugünkü borç", overview.debt));
  if (overview.limit) view.stats.push_back(money_stat("Limit", *overview.limit));
  if (overview.last_statement) view.tables.push_back(last_statement_table(*overview.last_statement));
  view.notes.push_back("Kartla yapılan harcama, harcama günü gider sayılır; kart borcu ödemesi gider değildir.");
  return view;
}

}  // namespace ov
