// The assets report: money by group at the prices the user entered, what is
// owed both ways, loans and cards, the net figure and its wording when a
// price is missing, the goals table, and a book with nothing in it.
#include <gtest/gtest.h>

#include "services/credit/holdings.h"
#include "services/credit/loans.h"
#include "services/planning/goals.h"
#include "storage/repo/accounts.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::date_of;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;
using testing::show_stats;
using testing::show_total;

constexpr std::string_view kSecondNote =
    "Altın ve döviz kullanılabilir paraya (\"Mevcut para\") dahil değildir. Birikim hedeflerinin hesapları nakit ve "
    "banka içinde zaten sayılmıştır; ayrıca eklenmez. Bu rapor yatırım tavsiyesi değildir.";

class AssetsReport : public testing::WorkReportTest {
 protected:
  void opening(const AccountRef& account, std::string_view date, Amount amount) {
    testing::post_test_entry(db(), book_.id,
                             testing::draft_of(EntryKind::Opening, date,
                                               {testing::plain_line(account, amount),
                                                testing::plain_line(book_.opening, -amount)}));
  }
  void foreign_opening(const AccountRef& account, Amount cost, Amount foreign) {
    testing::post_test_entry(db(), book_.id,
                             testing::draft_of(EntryKind::Opening, "2025-01-02",
                                               {testing::foreign_line(account, cost, foreign, 35'000'000),
                                                testing::plain_line(book_.opening, -cost)}));
  }
  void buy(std::string unit, std::string quantity, std::string total) {
    testing::value_or_throw(post_gold_purchase(db(), book_.id,
                                               GoldTrade{.unit = std::move(unit),
                                                         .quantity = std::move(quantity),
                                                         .total = std::move(total),
                                                         .account_id = book_.cash.id,
                                                         .date = date_of("2025-03-10")}),
                            "post_gold_purchase");
  }
  void price(std::string_view unit, std::string_view date, Micro micro) {
    ASSERT_TRUE(set_unit_price(db(), book_.id, unit, date_of(date), micro).has_value());
  }
};

TEST_F(AssetsReport, ABookWithNothingInItGivesHeadersZeroRowsAndBothNotes) {
  const ReportView view = build(report_request("assets", "2020-01-01", "2020-01-31", "2025-06-30")).value();
  EXPECT_EQ(view.title, "Varlıklar ve birikimler");
  EXPECT_EQ(view.period, "30.06.2025 itibarıyla");
  EXPECT_FALSE(view.subject);
  EXPECT_EQ(show_stats(view.stats), (Cells{"Kullanılabilir nakit ve banka =0 -", "Döviz (güncel değer) =0 -",
                                           "Altın (güncel tahmini değer) =0 -", "Borçlar =0 expense",
                                           "Net varlık =0 -"}));
  EXPECT_FALSE(view.stats[4].hint);
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Varlıklar ve borçlar");
  EXPECT_EQ(labels_of(table.columns), (Cells{"Grup", "Kalem", "Değer", "Not"}));
  EXPECT_EQ(show_rows(table), (std::vector<Cells>{{"Kullanılabilir nakit ve banka", "∅", "∅", "∅"},
                                                   {"Döviz varlıkları", "∅", "∅", "∅"},
                                                   {"Altın varlıkları", "∅", "∅", "∅"},
                                                   {"Diğer kayıtlı varlıklar", "∅", "∅", "∅"},
                                                   {"Alacaklar", "∅", "∅", "∅"},
                                                   {"∅", "Kişilerden alacaklar", "=0", "∅"},
                                                   {"Borçlar", "∅", "∅", "∅"},
                                                   {"∅", "Kişilere borçlar", "=0", "∅"},
                                                   {"∅", "Kredi borcu (deftere yazılı)", "=0", "∅"},
                                                   {"∅", "Kredi kartı borcu", "=0", "∅"}}));
  EXPECT_EQ(table.row_count, 10u);
  EXPECT_EQ(show_total(table), (Cells{"Net varlık", "∅", "=0", "∅"}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Döviz ve altının değeri, sizin girdiğiniz fiyatlarla "
                                                  "hesaplanmıştır; fiyatlar internetten alınmaz.",
                                                  std::string(kSecondNote)}));
}

TEST_F(AssetsReport, EveryGroupAtTheEnteredPricesWithTheUnpricedOnesLeftOutOfNet) {
  opening(book_.cash, "2025-01-01", 5000000);
  opening(book_.bank, "2025-08-01", 5000);  // after today: still counted
  const AccountRef meal = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Yemek Kartı");
  testing::exec_or_throw(db(), "UPDATE accounts SET variant = 'OTHER' WHERE id = " + std::to_string(meal.id));
  opening(meal, "2025-01-01", 20000);
  foreign_opening(book_.foreign_cash, 3500000, 100000);  // 1.000,00 USD
  const AccountRef euro = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Euro Hesabı", "EUR");
  foreign_opening(euro, 1800000, 50000);
  price("USD", "2025-06-01", 38'000'000);
  price("EUR", "2025-07-01", 40'000'000);  // only after today: no rate yet
  buy("XAU-GRAM", "10", "30.000,00");
  buy("XAU-CEYREK", "2", "8.000,00");
  price("XAU-GRAM", "2025-06-15", 3'500'000'000);

  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacak");
  const AccountRef payables = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borç");
  testing::post_credit_debt(db(), book_, receivables, true, party("Ali"), "2025-02-01", 40000, std::nullopt);
  testing::post_credit_debt(db(), book_, payables, false, party("Veli"), "2025-02-02", 15000, std::nullopt);

  NewLoanInput loan;
  loan.mode = "MANUAL";
  loan.name = "Araba";
  loan.installment_amount = "500,00";
  loan.term_count = 2;
  loan.first_due = date_of("2025-07-31");
  testing::value_or_throw(create_loan(db(), book_.id, loan, date_of("2025-05-01")), "create_loan");
  loan.name = "Telefon";
  loan.installment_amount = "100,00";
  const LoanSummary closed = testing::value_or_throw(create_loan(db(), book_.id, loan, date_of("2025-05-01")), "loan");
  testing::insert_test_account(db(), book_.id, AccountSubtype::Adjustment, "Düzeltmeler", "TRY", true);
  testing::value_or_throw(post_loan_payoff(db(), book_.id, closed.id,
                                           LoanPayoffInput{.amount = "200,00",
                                                           .fee = std::nullopt,
                                                           .account_id = book_.cash.id,
                                                           .date = date_of("2025-05-02"),
                                                           .idempotency_key = std::nullopt}),
                          "payoff");
  post(EntryKind::Expense, "2025-04-01", book_.expense, book_.card, 250000);  // owed on the card

  const GoalInput input{.name = "Tatil", .target = "100,00", .target_date = std::nullopt, .account_id = std::nullopt};
  const GoalView goal =
      testing::value_or_throw(create_goal(db(), book_.id, input, date_of("2025-06-30")), "goal");
  post(EntryKind::Transfer, "2025-04-02", AccountRef{goal.account_id, AccountSubtype::Bank, "TRY"}, book_.cash, 15000);

  const ReportView view = build(report_request("assets", std::nullopt, std::nullopt, "2025-06-30")).value();
  const std::string missing = "Euro Hesabı (güncel kur girilmedi), Çeyrek altın (güncel fiyat girilmedi)";
  EXPECT_EQ(show_stats(view.stats),
            (Cells{"Kullanılabilir nakit ve banka =1185000 -", "Döviz (güncel değer) =3800000 -",
                   "Altın (güncel tahmini değer) =3500000 -", "Borçlar =365000 expense",
                   "Hesaplanabilen net varlık (eksik) =8180000 -"}));
  EXPECT_EQ(view.stats[4].hint, "Dahil edilmeyen: " + missing);

  const ReportTable& table = view.tables.at(0);
  EXPECT_EQ(show_rows(table),
            (std::vector<Cells>{
                {"Kullanılabilir nakit ve banka", "∅", "∅", "∅"},
                {"∅", "Banka", "=5000", "∅"},
                {"∅", "Kasa", "=1165000", "∅"},
                {"∅", "Tatil", "=15000", "∅"},
                {"Döviz varlıkları", "∅", "∅", "∅"},
                {"∅", "Döviz Kasası · 1.000,00 USD", "=3800000", "Fiyat 01.06.2025 tarihinde girildi"},
                {"∅", "Euro Hesabı · 500,00 EUR", "∅", "Güncel kur girilmedi · alış maliyeti 18.000,00"},
                {"Altın varlıkları", "∅", "∅", "∅"},
                {"∅", "Gram altın · 10 g", "=3500000", "Fiyat 15.06.2025 tarihinde girildi"},
                {"∅", "Çeyrek altın · 2 adet", "∅", "Güncel fiyat girilmedi · alış maliyeti 8.000,00"},
                {"Diğer kayıtlı varlıklar", "∅", "∅", "∅"},
                {"∅", "Yemek Kartı", "=20000", "∅"},
                {"Alacaklar", "∅", "∅", "∅"},
                {"∅", "Kişilerden alacaklar", "=40000", "∅"},
                {"Borçlar", "∅", "∅", "∅"},
                {"∅", "Kişilere borçlar", "=15000", "∅"},
                {"∅", "Kredi borcu (deftere yazılı)", "=100000", "∅"},
                {"∅", "Kredi kartı borcu", "=250000", "∅"}}));
  EXPECT_EQ(table.row_count, 18u);
  EXPECT_EQ(show_total(table), (Cells{"Hesaplanabilen net varlık (eksik)", "∅", "=8180000", "∅"}));

  ASSERT_EQ(view.tables.size(), 2u);
  const ReportTable& goals = view.tables[1];
  EXPECT_EQ(goals.title, "Birikim hedefleri");
  EXPECT_EQ(labels_of(goals.columns), (Cells{"Hedef", "Hesap", "Biriken", "Hedef tutar", "Kalan", "Tamamlanan"}));
  EXPECT_EQ(show_rows(goals), (std::vector<Cells>{{"Tatil", "Tatil", "=15000", "=10000", "=0", "%1500"}}));
  EXPECT_FALSE(goals.total);

  EXPECT_EQ(view.notes, (std::vector<std::string>{"TOPLAM EKSİKTİR: güncel fiyatı girilmemiş varlıklar net varlığa "
                                                  "dahil edilmedi (sıfır sayılmadı): " +
                                                      missing + ".",
                                                  std::string(kSecondNote)}));
}

TEST_F(AssetsReport, AnOverdrawnForeignAccountIsValuedAtItsRateNotReportedAsUnpriced) {
  const AccountRef pounds = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Sterlin", "GBP");
  foreign_opening(pounds, -450000, -10000);  // 100,00 GBP owed
  price("GBP", "2025-06-01", 50'000'000);

  const ReportView view = build(report_request("assets", std::nullopt, std::nullopt, "2025-06-30")).value();
  EXPECT_EQ(testing::show_stats({view.stats[1], view.stats[4]}),
            (Cells{"Döviz (güncel değer) =-500000 -", "Net varlık =-500000 -"}));
  const std::vector<Cells> rows = show_rows(view.tables.at(0));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], (Cells{"Döviz varlıkları", "∅", "∅", "∅"}));
  EXPECT_EQ(rows[2], (Cells{"∅", "Sterlin · -100,00 GBP", "=-500000", "Fiyat 01.06.2025 tarihinde girildi"}));
  EXPECT_EQ(view.notes.front(),
            "Döviz ve altının değeri, sizin girdiğiniz fiyatlarla hesaplanmıştır; fiyatlar internetten alınmaz.");
}

}  // namespace
}  // namespace ov
