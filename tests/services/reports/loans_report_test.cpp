// The loans report: running and closed loans, the unpaid instalments of the
// running ones by due date with their late mark, the screen's row limit,
// and a book without loans.
#include <gtest/gtest.h>

#include "services/credit/loans.h"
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

class LoansReport : public testing::WorkReportTest {
 protected:
  LoanSummary loan(std::string name, std::string each, std::uint64_t terms, std::string_view first_due) {
    NewLoanInput input;
    input.mode = "MANUAL";
    input.name = std::move(name);
    input.installment_amount = std::move(each);
    input.term_count = terms;
    input.first_due = date_of(first_due);
    return testing::value_or_throw(create_loan(db(), book_.id, input, date_of("2025-05-01")), "create_loan");
  }
  void pay_first(const LoanSummary& summary, std::string amount) {
    const LoanDetail detail = load_loan_detail(db(), book_.id, summary.id, date_of("2025-05-01")).value();
    LoanPaymentInput input;
    input.installment_id = detail.installments.front().id;
    input.amount = std::move(amount);
    input.account_id = book_.bank.id;
    input.date = date_of("2025-05-20");
    testing::value_or_throw(post_loan_installment_payment(db(), book_.id, summary.id, input), "pay");
  }
  void pay_off(const LoanSummary& summary, std::string amount) {
    testing::insert_test_account(db(), book_.id, AccountSubtype::Adjustment, "Düzeltmeler", "TRY", true);
    LoanPayoffInput input;
    input.amount = std::move(amount);
    input.account_id = book_.bank.id;
    input.date = date_of("2025-05-21");
    testing::value_or_throw(post_loan_payoff(db(), book_.id, summary.id, input), "payoff");
  }
};

TEST_F(LoansReport, ABookWithoutLoansHasZeroFiguresAndTwoEmptyTables) {
  const ReportView view = build(report_request("loans", "2020-01-01", "2020-02-01", "2026-03-05")).value();
  EXPECT_EQ(view.title, "Kredi ve taksitler");
  EXPECT_EQ(view.period, "05.03.2026 itibarıyla");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Süren kredi #0 -", "Kalan toplam ödeme =0 expense"}));
  ASSERT_EQ(view.tables.size(), 2u);
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(show_total(view.tables[0]), (Cells{"Süren kredilerde kalan", "∅", "=0", "∅", "∅", "∅", "∅"}));
  EXPECT_TRUE(view.tables[1].rows.empty());
  EXPECT_EQ(view.tables[1].row_count, 0u);
  EXPECT_EQ(show_total(view.tables[1]), (Cells{"Toplam", "∅", "∅", "∅", "∅", "=0", "∅"}));
  EXPECT_TRUE(view.charts.empty());
  EXPECT_TRUE(view.notes.empty());
}

TEST_F(LoansReport, RunningAndClosedLoansWithTheUnpaidInstalmentsOldestFirst) {
  const LoanSummary car = loan("Araba", "1.000,00", 3, "2025-05-31");
  const LoanSummary home = loan("Ev", "500,00", 2, "2025-05-31");
  const LoanSummary phone = loan("Telefon", "100,00", 2, "2025-06-15");
  pay_first(car, "400,00");
  pay_first(home, "500,00");
  pay_off(phone, "200,00");

  const ReportView view = build(report_request("loans", std::nullopt, std::nullopt, "2025-06-30")).value();
  EXPECT_EQ(view.period, "30.06.2025 itibarıyla");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Süren kredi #2 -", "Kalan toplam ödeme =310000 expense"}));

  const ReportTable& loans = view.tables.at(0);
  EXPECT_EQ(loans.title, "Krediler");
  EXPECT_EQ(labels_of(loans.columns), (Cells{"Kredi", "Kredi tutarı", "Kalan ödeme", "Ödenen taksit",
                                             "Sıradaki vade", "Sıradaki taksit", "Durum"}));
  EXPECT_EQ(show_rows(loans),
            (std::vector<Cells>{
                {"Araba", "=300000", "=260000", "0 / 3", "@2025-05-31", "=60000", "Gecikmiş taksit var"},
                {"Ev", "=100000", "=50000", "1 / 2", "@2025-06-30", "=50000", "Sürüyor"},
                {"Telefon", "=20000", "=0", "0 / 2", "∅", "∅", "Kapandı"}}));
  EXPECT_EQ(show_total(loans), (Cells{"Süren kredilerde kalan", "∅", "=310000", "∅", "∅", "∅", "∅"}));

  const ReportTable& unpaid = view.tables.at(1);
  EXPECT_EQ(unpaid.title, "Ödenmemiş taksitler");
  EXPECT_EQ(labels_of(unpaid.columns),
            (Cells{"Kredi", "Taksit", "Vade", "Taksit tutarı", "Ödenen", "Kalan", "Durum"}));
  // Same-day rows keep the loan list's order; the one due today is not late.
  EXPECT_EQ(show_rows(unpaid),
            (std::vector<Cells>{{"Araba", "1. taksit", "@2025-05-31", "=100000", "=40000", "=60000", "Gecikti"},
                                {"Araba", "2. taksit", "@2025-06-30", "=100000", "=0", "=100000", ""},
                                {"Ev", "2. taksit", "@2025-06-30", "=50000", "=0", "=50000", ""},
                                {"Araba", "3. taksit", "@2025-07-31", "=100000", "=0", "=100000", ""}}));
  EXPECT_EQ(unpaid.row_count, 4u);
  EXPECT_EQ(show_total(unpaid), (Cells{"Toplam", "∅", "∅", "∅", "∅", "=310000", "∅"}));
}

TEST_F(LoansReport, TheScreenShowsTheEarliestThreeHundredInstalmentsAndAFileThemAll) {
  loan("Uzun", "10,00", 450, "2025-07-31");
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "screen" : "file");
    const ReportView view = build(report_request("loans", std::nullopt, std::nullopt, "2025-06-30"), preview).value();
    const ReportTable& unpaid = view.tables.at(1);
    EXPECT_EQ(unpaid.rows.size(), preview ? 300u : 450u);
    EXPECT_EQ(unpaid.row_count, 450u);
    EXPECT_EQ(show_total(unpaid), (Cells{"Toplam", "∅", "∅", "∅", "∅", "=450000", "∅"}));
    EXPECT_EQ(testing::show(unpaid.rows.front())[1], "1. taksit");
    EXPECT_EQ(testing::show(unpaid.rows.back())[1], preview ? "300. taksit" : "450. taksit");
  }
}

}  // namespace
}  // namespace ov
