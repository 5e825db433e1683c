// The cards report: which card it is about, today's debt and limit after the
// statement's own figures, the last statement table, and the refusals.
#include <gtest/gtest.h>

#include "services/credit/cards.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::date_of;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;

constexpr std::string_view kCardNote =
    "Kartla yapılan harcama, harcama günü gider sayılır; kart borcu ödemesi gider değildir.";

class CardsReport : public testing::WorkReportTest {
 protected:
  void settings(std::optional<std::string> limit, std::optional<std::int64_t> statement_day,
                std::optional<std::int64_t> due_day) {
    const Book book = load_book(db(), book_.id).value();
    ASSERT_TRUE(save_card_settings(db(), book, book_.card.id, CardInput{limit, statement_day, due_day}, false,
                                   date_of("2025-01-01"))
                    .has_value());
  }
  void charge(std::string_view date, Amount amount) {
    post(EntryKind::Expense, date, book_.expense, book_.card, amount);
  }
  void archive_account(std::int64_t id) {
    testing::exec_or_throw(db(), "UPDATE accounts SET archived_at = '2025-01-01T00:00:00Z' WHERE id = " +
                                     std::to_string(id));
  }
  ReportRequest on_card(std::optional<std::int64_t> account) {
    ReportRequest request = report_request("cards", "2025-06-01", "2025-06-30", "2025-06-30");
    request.account_id = account;
    return request;
  }
};

TEST_F(CardsReport, ABookWithoutACardOnlySaysSo) {
  const std::int64_t empty = testing::insert_test_book(db(), "Kartsız");
  testing::insert_test_account(db(), empty, AccountSubtype::Cash, "Kasa");
  const ReportView view = build_report(db(), empty, on_card(std::nullopt), true).value();
  EXPECT_EQ(view.title, "Kredi kartı hareketleri");
  EXPECT_EQ(view.period, "01.06.2025 – 30.06.2025");
  EXPECT_TRUE(view.stats.empty());
  EXPECT_TRUE(view.charts.empty());
  EXPECT_TRUE(view.tables.empty());
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Bu defterde kredi kartı yok. Kart, Hesaplar ekranından eklenir."}));
}

TEST_F(CardsReport, WithoutACardPickedTheFirstCardStillInUseIsTaken) {
  const AccountRef second = testing::insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Kart 2");
  EXPECT_EQ(build(on_card(std::nullopt)).value().subject, "Kart 2");  // listed before "Kredi Kartı"
  archive_account(second.id);
  EXPECT_EQ(build(on_card(std::nullopt)).value().subject, "Kredi Kartı");
  archive_account(book_.card.id);
  EXPECT_EQ(build(on_card(std::nullopt)).value().subject, "Kart 2");
  EXPECT_EQ(build(on_card(book_.card.id)).value().subject, "Kredi Kartı");
}

TEST_F(CardsReport, TodaysDebtCoversEveryLineAndTheLastStatementIsTabled) {
  struct Case {
    std::string label;
    std::optional<std::int64_t> due_day;
    std::string due_cell;
  };
  for (const Case& c : std::vector<Case>{{"with a due day", 20, "@2025-06-20"}, {"without one", std::nullopt, "∅"}}) {
    SCOPED_TRACE(c.label);
    book_ = testing::create_fixture_book(db(), "Defter " + c.label);
    settings("10.000,00", 10, c.due_day);
    charge("2025-01-05", 10000);  // long before the period
    charge("2025-06-05", 150000);
    post(EntryKind::CardPayment, "2025-06-12", book_.card, book_.bank, 50000);
    charge("2025-06-20", 20000);

    const ReportView view = build(on_card(std::nullopt)).value();
    EXPECT_EQ(view.subject, "Kredi Kartı");
    ASSERT_EQ(view.stats.size(), 6u);
    EXPECT_EQ(testing::show_stats(std::vector<ReportStat>(view.stats.begin() + 4, view.stats.end())),
              (Cells{"Bugünkü borç =130000 -", "Limit =1000000 -"}));
    ASSERT_EQ(view.tables.size(), 2u);
    const ReportTable& last = view.tables[1];
    EXPECT_EQ(last.title, "Son ekstre");
    EXPECT_EQ(labels_of(last.columns), (Cells{"Hesap kesim", "Son ödeme", "Ekstre borcu", "Ödenen", "Kalan"}));
    EXPECT_EQ(show_rows(last), (std::vector<Cells>{{"@2025-06-10", c.due_cell, "=160000", "=50000", "=110000"}}));
    EXPECT_EQ(last.row_count, 1u);
    EXPECT_FALSE(last.total);
    ASSERT_FALSE(view.notes.empty());
    EXPECT_EQ(view.notes.back(), kCardNote);
  }
}

TEST_F(CardsReport, ACardWithoutLimitOrStatementDaysHasOnlyItsDebt) {
  charge("2025-06-05", 4500);
  const ReportView view = build(on_card(book_.card.id)).value();
  ASSERT_EQ(view.stats.size(), 5u);
  EXPECT_EQ(testing::show_stats({view.stats.back()}), (Cells{"Bugünkü borç =4500 -"}));
  EXPECT_EQ(view.tables.size(), 1u);
  EXPECT_EQ(view.notes, (std::vector<std::string>{std::string(kCardNote)}));
}

TEST_F(CardsReport, AnAccountThatIsNotACardIsRefused) {
  for (const std::int64_t id : {book_.bank.id, book_.expense.id, std::int64_t{987654}}) {
    EXPECT_EQ(testing::code_of(build(on_card(id))), "account_not_found");
  }
}

}  // namespace
}  // namespace ov
