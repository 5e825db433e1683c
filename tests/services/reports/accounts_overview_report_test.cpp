// The accounts overview: each money account's opening, in, out and closing in
// its own currency, cards shown as debts, archived accounts only with figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "services/reports/report_cell_checks.h"

namespace ov {
namespace {

using testing::foreign_line;
using testing::money;
using testing::number;
using testing::plain_line;
using testing::report_request;
using testing::text;
using testing::view_or_throw;

class AccountsOverviewTest : public testing::ReportBookTest {
 protected:
  void opening(const AccountRef& account, Amount amount) {
    post(EntryKind::Opening, "2025-01-01", account, book_.opening, amount);
  }
  void archive(const AccountRef& account) {
    testing::exec_or_throw(db(), "UPDATE accounts SET archived_at = '2025-01-02T00:00:00Z' WHERE id = " +
                                     std::to_string(account.id));
  }
  // Figures of a March with something on every kind of account.
  void fill_march() {
    opening(book_.cash, 100'000);
    opening(book_.bank, 200'000);
    post(EntryKind::Expense, "2025-02-10", book_.expense, book_.card, 30'000);  // the card owes 300,00
    post(EntryKind::Income, "2025-03-05", book_.cash, book_.income, 25'000);
    post(EntryKind::Expense, "2025-03-06", book_.expense, book_.cash, 40'000);
    post(EntryKind::CardPayment, "2025-03-07", book_.card, book_.bank, 30'000);
    post(EntryKind::Expense, "2025-03-08", book_.expense, book_.card, 12'000);
    testing::post_lines(db(), book_.id, EntryKind::Opening, "2025-01-01",
                        {foreign_line(book_.foreign_cash, 3'200'000, 100'000, 32'000'000),
                         plain_line(book_.opening, -3'200'000)});
    testing::post_lines(db(), book_.id, EntryKind::Expense, "2025-03-09",
                        {plain_line(book_.expense, 801'600), foreign_line(book_.foreign_cash, -801'600, -25'050,
                                                                          32'000'000)});
  }
};

TEST_F(AccountsOverviewTest, EveryMoneyAccountInItsOwnCurrency) {
  fill_march();
  testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  testing::insert_test_account(db(), book_.id, AccountSubtype::Loan, "Kredi");
  const AccountRef gold = testing::insert_test_account(db(), book_.id, AccountSubtype::Cash, "Altın", "XAU-GRAM");
  testing::post_lines(db(), book_.id, EntryKind::Opening, "2025-03-15",
                      {foreign_line(gold, 400'000, 1'234'567, 3'000'000'000), plain_line(book_.opening, -400'000)});

  const ReportView view = view_or_throw(build(report_request("accounts", "2025-03-01", "2025-03-31")));
  EXPECT_EQ(view.title, "Hesap hareketleri");
  EXPECT_FALSE(view.subject);
  EXPECT_TRUE(view.stats.empty());
  EXPECT_TRUE(view.charts.empty());
  EXPECT_TRUE(view.notes.empty());
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Hesapların dönem özeti");
  EXPECT_EQ(testing::column_labels(table),
            (std::vector<std::string>{"Hesap", "Tür", "Dönem başı", "Giren", "Çıkan", "Dönem sonu"}));
  std::map<std::string, ReportRow> rows;
  for (const ReportRow& row : table.rows) rows.emplace(row.at(0).text, row);
  EXPECT_EQ(rows, (std::map<std::string, ReportRow>{
                      {"Kasa", {text("Kasa"), text("Kasa ya da banka"), money(100'000), money(25'000), money(40'000),
                                money(85'000)}},
                      {"Banka", {text("Banka"), text("Kasa ya da banka"), money(200'000), money(0), money(30'000),
                                 money(170'000)}},
                      {"Kredi Kartı", {text("Kredi Kartı"), text("Kredi kartı (borç)"), money(30'000),
                                       money(30'000), money(12'000), money(12'000)}},
                      {"Döviz Kasası", {text("Döviz Kasası"), text("Dövizli hesap"), number("1.000,00 USD"),
                                        number("0,00 USD"), number("250,50 USD"), number("749,50 USD")}},
                      {"Altın", {text("Altın"), text("Dövizli hesap"), number("0,000 XAU-GRAM"),
                                 number("1.234,567 XAU-GRAM"), number("0,000 XAU-GRAM"),
                                 number("1.234,567 XAU-GRAM")}}}));
  // In the order of the account list: assets before the card.
  EXPECT_EQ(table.rows.back().at(0), text("Kredi Kartı"));
  EXPECT_EQ(table.row_count, 5u);
  EXPECT_FALSE(table.total);
  EXPECT_EQ(table.note,
            "Her hesap kendi para biriminde gösterilir; farklı birimler toplanmaz. Kredi kartında dönem başı ve sonu "
            "borçtur. Bir hesabın dökümü için yukarıdan hesabı seçin.");
}

TEST_F(AccountsOverviewTest, WithoutAStartEveryOpeningIsZero) {
  fill_march();
  const ReportView view = view_or_throw(build(report_request("accounts", std::nullopt, "2025-03-31")));
  const ReportRow& cash = *std::ranges::find(view.tables[0].rows, text("Kasa"), [](const ReportRow& r) { return r[0]; });
  EXPECT_EQ(cash, (ReportRow{text("Kasa"), text("Kasa ya da banka"), money(0), money(125'000), money(40'000),
                             money(85'000)}));
  EXPECT_EQ(view.period, "31.03.2025 tarihine kadar");
}

TEST_F(AccountsOverviewTest, AnArchivedAccountStaysOnlyWithAMovementOrABalance) {
  const AccountRef idle = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Eski Banka");
  const AccountRef kept = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Kapalı Banka");
  const AccountRef moved = testing::insert_test_account(db(), book_.id, AccountSubtype::Cash, "Eski Kasa");
  opening(kept, 5'000);
  post(EntryKind::Transfer, "2025-03-10", moved, book_.cash, 1'000);
  post(EntryKind::Transfer, "2025-03-11", book_.cash, moved, 1'000);
  for (const AccountRef& account : {idle, kept, moved}) archive(account);

  const ReportView view = view_or_throw(build(report_request("accounts", "2025-03-01", "2025-03-31")));
  std::vector<std::string> names;
  for (const ReportRow& row : view.tables[0].rows) names.push_back(row.at(0).text);
  EXPECT_EQ(std::ranges::count(names, "Eski Banka"), 0);
  EXPECT_EQ(std::ranges::count(names, "Kapalı Banka"), 1);
  EXPECT_EQ(std::ranges::count(names, "Eski Kasa"), 1);
  // Neither categories nor system accounts ever show.
  for (std::string_view never : {"Maaş", "Market", "Açılış Bakiyeleri", "İndirilecek KDV"}) {
    EXPECT_EQ(std::ranges::count(names, never), 0) << never;
  }
}

}  // namespace
}  // namespace ov
