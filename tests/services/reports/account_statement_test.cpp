// The account statement: opening, in, out and closing of one money account,
// its movements with a running balance, the card wording, the screen limit
// and the accounts it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/reports/report_cell_checks.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using testing::blank;
using testing::column;
using testing::day;
using testing::error_code;
using testing::foreign_line;
using testing::money;
using testing::number;
using testing::plain_line;
using testing::report_request;
using testing::stat_cells;
using testing::text;
using testing::view_or_throw;

using Stats = std::vector<std::pair<std::string, ReportCell>>;

class AccountStatementTest : public testing::ReportBookTest {
 protected:
  ReportRequest request_for(const AccountRef& account, std::optional<std::string_view> from = "2025-03-01",
                            std::optional<std::string_view> to = "2025-03-31") {
    ReportRequest request = report_request("accounts", from, to);
    request.account_id = account.id;
    return request;
  }
  ReportView statement(const AccountRef& account, bool preview = true) {
    return view_or_throw(build(request_for(account), preview));
  }
  Result<ReportView> card_statement(std::int64_t account_id) {
    const Book book = load_book(db(), book_.id).value();
    ReportRequest request = report_request("cards");
    const ReportContext ctx{db(), book, request, true, kReportRowLimit, 2};
    return build_account_statement(ctx, account_id, true);
  }
  void opening(const AccountRef& account, Amount amount) {
    post(EntryKind::Opening, "2025-01-01", account, book_.opening, amount);
  }
};

TEST_F(AccountStatementTest, CashAccountRunsFromItsOpeningToItsClosing) {
  opening(book_.cash, 100'000);
  const AccountRef fruit =
      testing::insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Meyve", "TRY", false,
                                   book_.expense.id);
  testing::post_lines(db(), book_.id, EntryKind::Income, "2025-03-05",
                      {plain_line(book_.cash, 25'000), plain_line(book_.income, -25'000)}, std::nullopt, "maaş");
  post(EntryKind::Expense, "2025-03-10", fruit, book_.cash, 10'000);
  post(EntryKind::Expense, "2025-04-01", book_.expense, book_.cash, 1);  // after the period

  const ReportView view = statement(book_.cash);
  EXPECT_EQ(view.title, "Hesap hareketleri");
  EXPECT_EQ(view.subject, "Kasa");
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı", money(100'000)},
                                     {"Giren", money(25'000)},
                                     {"Çıkan", money(10'000)},
                                     {"Dönem sonu", money(115'000)}}));
  for (const ReportStat& stat : view.stats) EXPECT_FALSE(stat.tone);
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Kasa");
  EXPECT_EQ(testing::column_labels(table), (std::vector<std::string>{"Tarih", "İşlem", "Açıklama",
                                                                     "Karşı hesap ya da kategori", "Giren", "Çıkan",
                                                                     "Bakiye"}));
  EXPECT_EQ(table.rows, (std::vector<ReportRow>{
                            {day("2025-03-05"), text("Gelir"), text("maaş"), text("Maaş"), money(25'000), blank(),
                             money(125'000)},
                            {day("2025-03-10"), text("Gider"), blank(), text("Market › Meyve"), blank(),
                             money(10'000), money(115'000)}}));
  EXPECT_EQ(table.total, (ReportRow{text("Toplam"), blank(), blank(), blank(), money(25'000), money(10'000),
                                    money(115'000)}));
  EXPECT_EQ(table.row_count, 2u);
  EXPECT_FALSE(table.note);
  EXPECT_TRUE(view.notes.empty());
  EXPECT_TRUE(view.charts.empty());
}

TEST_F(AccountStatementTest, ACardIsWordedAsADebt) {
  post(EntryKind::Expense, "2025-02-10", book_.expense, book_.card, 50'000);
  post(EntryKind::Expense, "2025-03-05", book_.expense, book_.card, 20'000);
  post(EntryKind::CardPayment, "2025-03-10", book_.card, book_.bank, 30'000);

  const ReportView view = statement(book_.card);
  EXPECT_EQ(view.title, "Kredi kartı hareketleri");
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı borç", money(50'000)},
                                     {"Ödeme ve iade", money(30'000)},
                                     {"Harcama", money(20'000)},
                                     {"Dönem sonu borç", money(40'000)}}));
  const ReportTable& table = view.tables.at(0);
  EXPECT_EQ(testing::column_labels(table), (std::vector<std::string>{"Tarih", "İşlem", "Açıklama",
                                                                     "Karşı hesap ya da kategori", "Ödeme ve iade",
                                                                     "Harcama", "Borç"}));
  EXPECT_EQ(table.rows, (std::vector<ReportRow>{
                            {day("2025-03-05"), text("Gider"), blank(), text("Market"), blank(), money(20'000),
                             money(70'000)},
                            {day("2025-03-10"), text("Kart borcu ödemesi"), blank(), text("Banka"), money(30'000),
                             blank(), money(40'000)}}));
  EXPECT_EQ(table.total->back(), money(40'000));

  // The cards report asks for the same statement and only of a card.
  const ReportView through_cards = view_or_throw(card_statement(book_.card.id));
  EXPECT_EQ(through_cards.title, "Kredi kartı hareketleri");
  EXPECT_EQ(through_cards.stats.back().value, money(40'000));
}

TEST_F(AccountStatementTest, AnEntryNettingToZeroOnTheAccountIsOneRowWithoutMoney) {
  opening(book_.cash, 100'000);
  testing::post_lines(db(), book_.id, EntryKind::Adjustment, "2025-03-03",
                      {plain_line(book_.cash, 20'000), plain_line(book_.cash, -20'000)});
  const ReportView view = statement(book_.cash);
  EXPECT_EQ(view.tables[0].rows,
            (std::vector<ReportRow>{{day("2025-03-03"), text("Düzeltme"), blank(), blank(), blank(), blank(),
                                     money(100'000)}}));
  EXPECT_EQ(view.tables[0].row_count, 1u);
  EXPECT_EQ(view.stats[3].value, money(100'000));
}

TEST_F(AccountStatementTest, WithoutAStartEverythingUpToTheEndIsListed) {
  opening(book_.cash, 100'000);
  post(EntryKind::Expense, "2025-03-10", book_.expense, book_.cash, 10'000);
  const ReportView view = view_or_throw(build(request_for(book_.cash, std::nullopt, "2025-03-31")));
  EXPECT_EQ(view.stats[0].value, money(0));
  EXPECT_EQ(column(view.tables[0], 1), (std::vector<ReportCell>{text("Başlangıç parası"), text("Gider")}));
  EXPECT_EQ(column(view.tables[0], 6), (std::vector<ReportCell>{money(100'000), money(90'000)}));
}

TEST_F(AccountStatementTest, TheScreenShowsTheLatest300MovementsEndingOnTheClosing) {
  post(EntryKind::Opening, "2023-12-31", book_.cash, book_.opening, 1'000'000);
  testing::exec_or_throw(db(), "BEGIN");
  Date date = testing::date_of("2024-01-01");
  for (int i = 1; i <= 350; ++i) {
    post(EntryKind::Income, date_text(date), book_.cash, book_.income, i);
    date = add_days(date, 1).value();
  }
  testing::exec_or_throw(db(), "COMMIT");
  const Amount closing = 1'000'000 + 350 * 351 / 2;
  ReportRequest request = request_for(book_.cash, "2024-01-01", "2024-12-31");

  const ReportView screen = view_or_throw(build(request));
  const ReportTable& shown = screen.tables.at(0);
  ASSERT_EQ(shown.rows.size(), 300u);
  EXPECT_EQ(shown.row_count, 350u);
  EXPECT_EQ(shown.rows.front().at(4), money(51));
  EXPECT_EQ(shown.rows.front().at(6), money(1'000'000 + 51 * 52 / 2));
  EXPECT_EQ(shown.rows.back().at(6), money(closing));
  EXPECT_EQ(screen.stats.back().value, money(closing));
  EXPECT_EQ(shown.note,
            "Ekranda en yeni 300 hareket gösteriliyor; toplam 350 hareket var. Tamamı için raporu dışa aktarın.");

  const ReportView file = view_or_throw(build(request, false));
  const ReportTable& all = file.tables.at(0);
  ASSERT_EQ(all.rows.size(), 350u);
  EXPECT_EQ(all.rows.front().at(6), money(1'000'001));
  EXPECT_EQ(all.rows.back().at(6), money(closing));
  EXPECT_FALSE(all.note);
}

TEST_F(AccountStatementTest, AForeignAccountIsShownOnlyInItsOwnCurrency) {
  testing::post_lines(db(), book_.id, EntryKind::Opening, "2025-01-01",
                      {foreign_line(book_.foreign_cash, 3'200'000, 100'000, 32'000'000),
                       plain_line(book_.opening, -3'200'000)});
  testing::post_lines(db(), book_.id, EntryKind::Expense, "2025-03-09",
                      {plain_line(book_.expense, 801'600),
                       foreign_line(book_.foreign_cash, -801'600, -25'050, 32'000'000)});
  const ReportView view = statement(book_.foreign_cash);
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı", number("1.000,00 USD")},
                                     {"Giren", number("0,00 USD")},
                                     {"Çıkan", number("250,50 USD")},
                                     {"Dönem sonu", number("749,50 USD")}}));
  EXPECT_EQ(view.tables[0].rows, (std::vector<ReportRow>{{day("2025-03-09"), text("Gider"), blank(), text("Market"),
                                                          blank(), number("250,50 USD"), number("749,50 USD")}}));
  EXPECT_EQ(view.tables[0].total, (ReportRow{text("Toplam"), blank(), blank(), blank(), number("0,00 USD"),
                                             number("250,50 USD"), number("749,50 USD")}));
  EXPECT_EQ(view.notes, std::vector<std::string>{"Tutarlar hesabın para birimindedir (USD)."});
}

TEST_F(AccountStatementTest, OnlyMoneyAccountsOfTheBookHaveAStatement) {
  const AccountRef loan = testing::insert_test_account(db(), book_.id, AccountSubtype::Loan, "Kredi");
  const AccountRef receivable = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacak");
  const testing::FixtureBook other = testing::create_fixture_book(db(), "Başka");
  for (const std::int64_t id : {loan.id, receivable.id, book_.expense.id, book_.opening.id, other.cash.id,
                                std::int64_t{999'999}}) {
    ReportRequest request = report_request("accounts");
    request.account_id = id;
    EXPECT_EQ(error_code(build(request)), "account_not_found") << id;
  }
  EXPECT_EQ(error_code(card_statement(book_.bank.id)), "account_not_found");
  EXPECT_EQ(error_code(card_statement(book_.cash.id)), "account_not_found");
}

}  // namespace
}  // namespace ov
