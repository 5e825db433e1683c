// The assets report: what the book owns and owes today at the prices the user
// entered, the net worth that follows, and the savings goals.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/amount_text.h"
#include "core/money.h"
#include "services/credit/debts.h"
#include "services/credit/holdings.h"
#include "services/credit/loans.h"
#include "services/planning/goals.h"
#include "services/reports/engine.h"
#include "services/reports/whole_percent.h"
#include "storage/repo/accounts.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

ReportRow header_row(std::string group) {
  return {ReportCell::make_text(std::move(group)), ReportCell::empty(), ReportCell::empty(), ReportCell::empty()};
}

ReportRow item_row(std::string item, ReportCell value, std::string note = {}) {
  return {ReportCell::empty(), ReportCell::make_text(std::move(item)), std::move(value),
          note.empty() ? ReportCell::empty() : ReportCell::make_text(std::move(note))};
}

std::string priced_note(const std::optional<Date>& price_date) {
  return "Fiyat " + (price_date ? report_date_text(*price_date) : std::string()) + " tarihinde girildi";
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ", ";
    out += text;
  }
  return out;
}

ReportTable goal_table(const std::vector<GoalView>& goals) {
  ReportTable table;
  table.title = "Birikim hedefleri";
  table.columns = {{"Hedef", ColumnKind::Text},        {"Hesap", ColumnKind::Text},
                   {"Biriken", ColumnKind::Money},     {"Hedef tutar", ColumnKind::Money},
                   {"Kalan", ColumnKind::Money},       {"Tamamlanan", ColumnKind::Percent}};
  for (const GoalView& goal : goals) {
    table.rows.push_back({ReportCell::make_text(goal.name), ReportCell::make_text(goal.account),
                          ReportCell::money(goal.saved), ReportCell::money(goal.target),
                          ReportCell::money(goal.remaining), ReportCell::percent(whole_percent_tenths(goal.percent))});
  }
  table.row_count = goals.size();
  return table;
}

}  // namespace

Result<ReportView> build_assets_report(const ReportContext& ctx) {
  Connection& connection = ctx.connection;
  const std::int64_t book_id = ctx.book.id;
  const Date today = ctx.request.today;
  const MinorDigits base_digits = ctx.minor_digits;

  const std::vector<Account> accounts = OV_TRY(query_accounts(connection, book_id));
  // Every posted line counts, also those dated after today.
  const std::vector<AccountBalance> balances = OV_TRY(account_balances(connection, book_id, std::nullopt));
  auto has_variant = [&accounts](std::int64_t account_id) {
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [account_id](const Account& account) { return account.id == account_id; });
    return found != accounts.end() && found->variant.has_value();
  };

  std::vector<ReportRow> rows;
  std::vector<std::string> missing;

  rows.push_back(header_row("Kullanılabilir nakit ve banka"));
  Amount cash = 0;
  Amount other = 0;
  std::vector<ReportRow> other_rows;
  for (const AccountBalance& balance : balances) {
    const bool money = balance.subtype == AccountSubtype::Cash || balance.subtype == AccountSubtype::Bank;
    if (!money || balance.currency != ctx.book.base_currency || balance.amount == 0) continue;
    ReportRow row = item_row(balance.name, ReportCell::money(balance.amount));
    if (has_variant(balance.account_id)) {
      other = OV_TRY(checked_add(other, balance.amount));
      other_rows.push_back(std::move(row));
    } else {
      cash = OV_TRY(checked_add(cash, balance.amount));
      rows.push_back(std::move(row));
    }
  }

  rows.push_back(header_row("Döviz varlıkları"));
  Amount fx = 0;
  std::map<std::string, Currency> currencies;
  for (const HoldingValuation& valuation : OV_TRY(gold_holding_value(connection, book_id, today))) {
    if (valuation.quantity == 0) continue;
    auto known = currencies.find(valuation.currency);
    if (known == currencies.end()) {
      known = currencies.emplace(valuation.currency, OV_TRY(load_currency(connection, valuation.currency))).first;
    }
    const Currency& currency = known->second;
    if (currency.kind != "FIAT") continue;
    std::string item =
        valuation.name + " · " + format_amount(valuation.quantity, currency.minor_digits) + " " + currency.code;
    std::optional<Amount> value = valuation.value;
    // An overdrawn account is money owed in that currency: with a rate it is
    // valued like any other, so the net figure is not overstated and the
    // user is not told that a rate they entered is missing.
    if (!value && valuation.quantity < 0 && valuation.price_date) {
      if (const std::optional<UnitPrice> rate = OV_TRY(unit_price_at(connection, book_id, currency.code, today))) {
        value = OV_TRY(convert_at_rate(valuation.quantity, rate->price_micro, currency.minor_digits, base_digits));
      }
    }
    if (value) {
      fx = OV_TRY(checked_add(fx, *value));
      rows.push_back(item_row(std::move(item), ReportCell::money(*value), priced_note(valuation.price_date)));
    } else {
      missing.push_back(valuation.name + " (güncel kur girilmedi)");
      rows.push_back(item_row(std::move(item), ReportCell::empty(),
                              "Güncel kur girilmedi · alış maliyeti " + format_amount(valuation.cost, base_digits)));
    }
  }

  rows.push_back(header_row("Altın varlıkları"));
  Amount gold = 0;
  const GoldView holdings = OV_TRY(load_gold_holdings(connection, book_id, today));
  for (const HoldingView& holding : holdings.holdings) {
    std::string item = holding.name + " · " + holding.quantity_text + " " + holding.symbol;
    if (holding.value) {
      gold = OV_TRY(checked_add(gold, *holding.value));
      rows.push_back(item_row(std::move(item), ReportCell::money(*holding.value), priced_note(holding.price_date)));
    } else {
      missing.push_back(holding.name + " (güncel fiyat girilmedi)");
      rows.push_back(item_row(std::move(item), ReportCell::empty(),
                              "Güncel fiyat girilmedi · alış maliyeti " + format_amount(holding.cost, base_digits)));
    }
  }

  rows.push_back(header_row("Diğer kayıtlı varlıklar"));
  for (ReportRow& row : other_rows) rows.push_back(std::move(row));

  const DebtList debts_list = OV_TRY(load_debt_list(connection, book_id, today));
  rows.push_back(header_row("Alacaklar"));
  rows.push_back(item_row("Kişilerden alacaklar", ReportCell::money(debts_list.receivable_remaining)));

  Amount loans = 0;
  for (const LoanSummary& loan : OV_TRY(load_loan_list(connection, book_id, today))) {
    if (!loan.closed) loans = OV_TRY(checked_add(loans, loan.balance));
  }
  Amount cards = 0;
  for (const AccountBalance& balance : balances) {
    if (balance.subtype == AccountSubtype::CreditCard) cards = OV_TRY(checked_add(cards, balance.amount));
  }
  const Amount card_debt = OV_TRY(checked_sub(0, cards));
  rows.push_back(header_row("Borçlar"));
  rows.push_back(item_row("Kişilere borçlar", ReportCell::money(debts_list.payable_remaining)));
  rows.push_back(item_row("Kredi borcu (deftere yazılı)", ReportCell::money(loans)));
  rows.push_back(item_row("Kredi kartı borcu", ReportCell::money(card_debt)));
  Amount debts = OV_TRY(checked_add(debts_list.payable_remaining, loans));
  debts = OV_TRY(checked_add(debts, card_debt));

  Amount assets = cash;
  for (const Amount part : {other, fx, gold, debts_list.receivable_remaining}) {
    assets = OV_TRY(checked_add(assets, part));
  }
  const Amount net = OV_TRY(checked_sub(assets, debts));
  const std::string net_label = missing.empty() ? "Net varlık" : "Hesaplanabilen net varlık (eksik)";

  const std::vector<GoalView> goals = OV_TRY(load_goal_list(connection, book_id, today));

  ReportView view = new_report_view(ctx.book, ctx.request, "Varlıklar ve birikimler", report_as_of_text(today));
  view.stats.push_back(money_stat("Kullanılabilir nakit ve banka", cash));
  view.stats.push_back(money_stat("Döviz (güncel değer)", fx));
  view.stats.push_back(money_stat("Altın (güncel tahmini değer)", gold));
  view.stats.push_back(money_stat("Borçlar", debts, Tone::Expense));
  view.stats.push_back(money_stat(net_label, net, std::nullopt,
                                  missing.empty() ? std::nullopt
                                                  : std::optional<std::string>("Dahil edilmeyen: " + joined(missing))));

  ReportTable table;
  table.title = "Varlıklar ve borçlar";
  table.columns = {{"Grup", ColumnKind::Text}, {"Kalem", ColumnKind::Text}, {"Değer", ColumnKind::Money},
                   {"Not", ColumnKind::Text}};
  table.row_count = rows.size();
  table.rows = std::move(rows);
  table.total = ReportRow{ReportCell::make_text(net_label), ReportCell::empty(), ReportCell::money(net),
                          ReportCell::empty()};
  view.tables.push_back(std::move(table));
  if (!goals.empty()) view.tables.push_back(goal_table(goals));

  if (missing.empty()) {
    view.notes.push_back(
        "Döviz ve altının değeri, sizin girdiğiniz fiyatlarla hesaplanmıştır; fiyatlar internetten alınmaz.");
  } else {
    view.notes.push_back(
        "TOPLAM EKSİKTİR: güncel fiyatı girilmemiş varlıklar net varlığa dahil edilmedi (sıfır sayılmadı): " +
        joined(missing) + ".");
  }
  view.notes.push_back(
      "Altın ve döviz kullanılabilir paraya (\"Mevcut para\") dahil değildir. Birikim hedeflerinin hesapları nakit "
      "ve banka içinde zaten sayılmıştır; ayrıca eklenmez. Bu rapor yatırım tavsiyesi değildir.");
  return view;
}

}  // namespace ov
