// The dashboard of a small fixture book and the all-books summary, on a real
// database.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/planning/dashboard.h"
#include "storage/repo/budgets_recurring.h"

namespace ov {
namespace {

using testing::check_ok;
using testing::code_of;
using testing::date_of;
using testing::draft_of;
using testing::exec_or_throw;
using testing::foreign_line;
using testing::plain_line;
using testing::post_activity_expense;
using testing::post_activity_income;
using testing::post_credit_debt;
using testing::post_test_entry;
using testing::value_or_throw;

void archive_book(Connection& db, std::int64_t book_id) {
  exec_or_throw(db, "UPDATE books SET archived_at = '2026-01-02T00:00:00Z' WHERE id = " + std::to_string(book_id));
}

class DashboardTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Dashboard dashboard(std::int64_t book_id, std::string_view today = "2026-05-15") {
    return value_or_throw(build_dashboard(db(), book_id, date_of(today)), "build_dashboard");
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(db());
};

TEST_F(DashboardTest, MonthFiguresOfASmallBook) {
  testing::post_opening_balance(db(), book_, book_.cash, 150'000);
  testing::post_opening_balance(db(), book_, book_.bank, 200'000);
  post_test_entry(
      db(), book_.id,
      draft_of(EntryKind::Opening, "2026-01-01",
               {foreign_line(book_.foreign_cash, 400'000, 10'000, 40'000'000), plain_line(book_.opening, -400'000)}));
  testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Euro Hesabı", "EUR");  // holds nothing
  post_activity_income(db(), book_, "2026-05-03", 500'000, std::nullopt);
  post_activity_expense(db(), book_, "2026-05-04", 750'000, std::nullopt);
  post_activity_income(db(), book_, "2026-06-10", 10'000, std::nullopt);  // next month: cash only
  post_activity_expense(db(), book_, "2026-04-20", 1'000, std::nullopt);  // last month: cash only
  const std::int64_t party = testing::insert_test_party(db(), book_.id, "Veli");
  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const AccountRef payables = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
  post_credit_debt(db(), book_, receivables, true, party, "2026-04-01", 30'000, std::nullopt, date_of("2026-05-29"));
  post_credit_debt(db(), book_, receivables, true, party, "2026-04-01", 5'000, std::nullopt, date_of("2026-05-30"));
  post_credit_debt(db(), book_, payables, false, party, "2026-04-02", 20'000, std::nullopt, date_of("2026-04-30"));

  const Dashboard d = dashboard(book_.id);
  EXPECT_EQ(d.currency, "TRY");
  EXPECT_EQ(d.cash_total, 150'000 + 200'000 + 500'000 - 750'000 + 10'000 - 1'000);
  EXPECT_EQ(d.foreign, (std::vector<ForeignCash>{{"USD", 10'000}}));
  EXPECT_EQ(d.month_income, 500'000);
  EXPECT_EQ(d.month_expense, 750'000);
  EXPECT_EQ(d.month_net, -250'000);
  EXPECT_EQ(d.month_start, date_of("2026-05-01"));
  EXPECT_EQ(d.month_end, date_of("2026-05-31"));
  EXPECT_TRUE(d.has_card);
  EXPECT_EQ(d.receivable_total, 35'000);
  EXPECT_EQ(d.payable_total, 20'000);
  // The payable overdue since April and the receivable 14 days ahead are
  // upcoming; the one 15 days ahead is not.
  ASSERT_EQ(d.upcoming.size(), 2u);
  EXPECT_EQ(d.upcoming[0].kind, "PAYABLE");
  EXPECT_TRUE(d.upcoming[0].overdue);
  EXPECT_EQ(d.upcoming[1].date, date_of("2026-05-29"));
  EXPECT_EQ(d.budget, std::nullopt);
  ASSERT_EQ(d.recent.size(), 6u);
  EXPECT_EQ(d.recent[0].date, date_of("2026-06-10"));

  check_ok(set_budget_month(db(), book_.id, std::nullopt, "2026-05", 600'000), "set_budget_month");
  const Dashboard with_budget = dashboard(book_.id);
  ASSERT_TRUE(with_budget.budget.has_value());
  ASSERT_TRUE(with_budget.budget->general.has_value());
  EXPECT_EQ(with_budget.budget->general->limit, 600'000);
  // The February view of the same book: no figures of the month, no limit.
  const Dashboard february = dashboard(book_.id, "2026-02-10");
  EXPECT_EQ(february.month_income, 0);
  EXPECT_EQ(february.budget, std::nullopt);
  EXPECT_EQ(february.cash_total, d.cash_total);
}

TEST_F(DashboardTest, RecentHoldsTheSixNewestOfBothLists) {
  std::vector<std::int64_t> incomes;
  for (int day = 1; day <= 10; ++day) {
    const std::string date = "2026-05-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    incomes.push_back(post_activity_income(db(), book_, date, 1'000 * day, std::nullopt));
  }
  const std::int64_t newest = post_activity_expense(db(), book_, "2026-05-10", 300, std::nullopt);
  post_activity_expense(db(), book_, "2026-04-30", 200, std::nullopt);

  const Dashboard d = dashboard(book_.id);
  std::vector<std::int64_t> ids;
  for (const TransactionRow& row : d.recent) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{newest, incomes[9], incomes[8], incomes[7], incomes[6], incomes[5]}));
  EXPECT_FALSE(d.recent[0].income);
  EXPECT_EQ(d.recent[0].amount, 300);
  EXPECT_EQ(d.month_income, 55'000);
}

TEST_F(DashboardTest, AnArchivedCardIsNoCardAndAMissingBookFails) {
  const testing::FixtureBook other = testing::create_fixture_book(db(), "Kartsız");
  exec_or_throw(db(),
                "UPDATE accounts SET archived_at = '2026-01-02T00:00:00Z' WHERE id = " + std::to_string(other.card.id));
  EXPECT_FALSE(dashboard(other.id).has_card);
  EXPECT_TRUE(dashboard(book_.id).has_card);
  EXPECT_EQ(code_of(build_dashboard(db(), 999, date_of("2026-05-15"))), "not_found");
  EXPECT_EQ(code_of(upcoming_calendar_items(db(), 999, date_of("2026-05-15"))), "not_found");
}

TEST_F(DashboardTest, AllBooksAreAddedUpPerCurrencyWithoutDemoAndArchivedBooks) {
  // The fixture book is renamed so that the list order is known.
  exec_or_throw(db(), "UPDATE books SET name = 'Ana Defter' WHERE id = " + std::to_string(book_.id));
  const testing::FixtureBook garden = testing::create_fixture_book(db(), "Bahçe", "EUR");
  const testing::FixtureBook farm = testing::create_fixture_book(db(), "Çiftlik");
  const testing::FixtureBook demo = testing::create_fixture_book(db(), "Örnek", "TRY", true);
  const testing::FixtureBook old = testing::create_fixture_book(db(), "Eski");
  archive_book(db(), old.id);
  using Books = std::initializer_list<const testing::FixtureBook*>;
  for (const testing::FixtureBook* b : Books{&book_, &garden, &farm, &demo, &old}) {
    testing::post_opening_balance(db(), *b, b->cash, 100'000);
  }
  post_activity_income(db(), book_, "2026-05-02", 20'000, std::nullopt);
  post_activity_expense(db(), farm, "2026-05-03", 5'000, std::nullopt);
  post_activity_income(db(), garden, "2026-05-04", 7'000, std::nullopt);

  const AllBooksSummary summary = value_or_throw(build_all_books_summary(db(), date_of("2026-05-15")), "summary");
  EXPECT_EQ(summary.books, (std::vector<BookOverview>{
                               {book_.id, "Ana Defter", "TRY", 120'000, 20'000, 0},
                               {garden.id, "Bahçe", "EUR", 107'000, 7'000, 0},
                               {farm.id, "Çiftlik", "TRY", 95'000, 0, 5'000},
                           }));
  EXPECT_EQ(summary.totals, (std::vector<BookOverview>{
                                {0, "", "TRY", 215'000, 20'000, 5'000},
                                {0, "", "EUR", 107'000, 7'000, 0},
                            }));

  for (const testing::FixtureBook* b : Books{&book_, &garden, &farm}) archive_book(db(), b->id);
  EXPECT_EQ(value_or_throw(build_all_books_summary(db(), date_of("2026-05-15")), "summary"), AllBooksSummary{});
}

}  // namespace
}  // namespace ov
