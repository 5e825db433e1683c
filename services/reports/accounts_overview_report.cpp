// The accounts overview: each money account's opening, money in, money out
// and closing over the period, each in its own currency.
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "services/reports/engine.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"

namespace ov {
namespace {

std::string_view account_kind_text(const Account& account, bool foreign) {
  if (account.subtype == AccountSubtype::CreditCard) return "Kredi kartı (borç)";
  if (foreign) return "Dövizli hesap";
  return "Kasa ya da banka";
}

// Nothing when an archived account has neither a movement nor a balance.
Result<std::optional<ReportRow>> overview_row(const ReportContext& ctx, const Account& account) {
  const bool foreign = account.currency != ctx.book.base_currency;
  const AccountSums before = OV_TRY(account_balance_before(ctx.connection, ctx.book.id, account.id, ctx.request.from));
  const AccountPeriodTotals period =
      OV_TRY(account_period_totals(ctx.connection, ctx.book.id, account.id, ctx.request.from, ctx.request.to));
  if (account.archived_at && period.entry_count == 0 && before.amount == 0 && before.foreign_amount == 0) {
    return std::optional<ReportRow>();
  }
  const Amount opening = foreign ? before.foreign_amount : before.amount;
  const Amount in = foreign ? period.foreign_debit : period.debit;
  const Amount out = foreign ? period.foreign_credit : period.credit;
  const Amount closing = OV_TRY(checked_sub(OV_TRY(checked_add(opening, in)), out));
  // A card shows what it owes as a positive figure.
  const bool card = account.subtype == AccountSubtype::CreditCard;
  const Amount shown_opening = card ? OV_TRY(repo_detail::checked_negate(opening)) : opening;
  const Amount shown_closing = card ? OV_TRY(repo_detail::checked_negate(closing)) : closing;

  ReportRow row{ReportCell::make_text(account.name), ReportCell::make_text(std::string(account_kind_text(account, foreign)))};
  for (const Amount amount : {shown_opening, in, out, shown_closing}) {
    ReportCell cell = OV_TRY(account_money_cell(ctx.connection, ctx.book, account.currency, amount));
    row.push_back(std::move(cell));
  }
  return std::optional<ReportRow>(std::move(row));
}

}  // namespace

Result<ReportView> build_accounts_overview_report(const ReportContext& ctx) {
  const std::vector<Account> accounts = OV_TRY(load_money_accounts(ctx.connection, ctx.book.id));
  ReportTable table;
  table.title = "Hesapların dönem özeti";
  table.columns = {{"Hesap", ColumnKind::Text},      {"Tür", ColumnKind::Text},   {"Dönem başı", ColumnKind::Money},
                   {"Giren", ColumnKind::Money},     {"Çıkan", ColumnKind::Money}, {"Dönem sonu", ColumnKind::Money}};
  for (const Account& account : accounts) {
    std::optional<ReportRow> row = OV_TRY(overview_row(ctx, account));
    if (row) table.rows.push_back(std::move(*row));
  }
  table.row_count = table.rows.size();
  table.note =
      "Her hesap kendi para biriminde gösterilir; farklı birimler toplanmaz. Kredi kartında dönem başı ve sonu "
      "borçtur. Bir hesabın dökümü için yukarıdan hesabı seçin.";

  ReportView view = new_report_view(ctx.book, ctx.request, "Hesap hareketleri", report_period_text(ctx.request));
  view.tables.push_back(std::move(table));
  return view;
}

}  // namespace ov
