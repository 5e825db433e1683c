// The cash forecast on a real database: its monthly periods, the cash it
// starts from, and which calendar items land in which period.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/planning/forecast.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/cards_parties.h"

namespace ov {
namespace {

using testing::check_ok;
using testing::code_of;
using testing::date_of;
using testing::draft_of;
using testing::foreign_line;
using testing::plain_line;
using testing::post_credit_debt;
using testing::post_test_entry;
using testing::value_or_throw;

class ForecastTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  Forecast forecast(std::string_view today, std::int32_t months) {
    return value_or_throw(build_forecast(db(), book_.id, date_of(today), months), "build_forecast");
  }
  std::vector<Amount> closings(const Forecast& f) {
    std::vector<Amount> out;
    for (const ForecastPeriod& period : f.periods) out.push_back(period.closing);
    return out;
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(db());
};

TEST_F(ForecastTest, OnePeriodMoreThanTheMonthsAskedFor) {
  struct Case {
    std::string today;
    std::int32_t months;
    std::string first;   // start..end of period 0
    std::string second;  // of period 1
    std::string last;
  };
  const std::vector<Case> cases = {
      {"2026-05-10", 1, "2026-05-10..2026-05-31", "2026-06-01..2026-06-30", "2026-06-01..2026-06-30"},
      {"2026-05-10", 24, "2026-05-10..2026-05-31", "2026-06-01..2026-06-30", "2028-05-01..2028-05-31"},
      {"2026-01-31", 1, "2026-01-31..2026-01-31", "2026-02-01..2026-02-28", "2026-02-01..2026-02-28"},
      {"2027-12-01", 3, "2027-12-01..2027-12-31", "2028-01-01..2028-01-31", "2028-03-01..2028-03-31"},
  };
  const auto range = [](const ForecastPeriod& p) { return date_text(p.start) + ".." + date_text(p.end); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today + " " + std::to_string(c.months));
    const Forecast f = forecast(c.today, c.months);
    ASSERT_EQ(f.periods.size(), static_cast<std::size_t>(c.months) + 1);
    EXPECT_EQ(range(f.periods.front()), c.first);
    EXPECT_EQ(range(f.periods[1]), c.second);
    EXPECT_EQ(range(f.periods.back()), c.last);
    EXPECT_EQ(f.currency, "TRY");
  }
  for (const std::int32_t months : {0, 25, -1}) {
    EXPECT_EQ(code_of(build_forecast(db(), book_.id, date_of("2026-05-10"), months)), "invalid_date_range") << months;
  }
  EXPECT_EQ(code_of(build_forecast(db(), 999, date_of("2026-05-10"), 1)), "not_found");
}

TEST_F(ForecastTest, MonthlyExpenseRunsTheCashDownBelowZero) {
  testing::post_opening_balance(db(), book_, book_.cash, 150'000);
  testing::post_opening_balance(db(), book_, book_.bank, 50'000);
  RecurringItemValues values;
  values.name = "Kira";
  values.amount = 50'000;
  values.category_id = book_.expense.id;
  values.account_id = book_.cash.id;
  values.unit = "MONTH";
  values.anchor_date = date_of("2026-05-15");
  values.active_from = date_of("2026-05-15");
  value_or_throw(insert_recurring(db(), book_.id, false, values), "insert_recurring");

  const Forecast before_the_15th = forecast("2026-05-10", 4);
  EXPECT_EQ(before_the_15th.cash_now, 200'000);
  EXPECT_EQ(closings(before_the_15th), (std::vector<Amount>{150'000, 100'000, 50'000, 0, -50'000}));
  EXPECT_EQ(before_the_15th.periods[1].expense, 50'000);
  EXPECT_EQ(before_the_15th.items.size(), 5u);

  // After the 15th this month's rent is overdue and still counts now.
  EXPECT_EQ(closings(forecast("2026-05-20", 1)), (std::vector<Amount>{150'000, 100'000}));
}

TEST_F(ForecastTest, ItemsLandInThePeriodOfTheirDate) {
  testing::post_opening_balance(db(), book_, book_.cash, 1'000'000);
  testing::post_opening_balance(db(), book_, book_.bank, 500'000);
  // Foreign cash is not ready money in the forecast.
  post_test_entry(
      db(), book_.id,
      draft_of(EntryKind::Opening, "2026-01-01",
               {foreign_line(book_.foreign_cash, 400'000, 10'000, 40'000'000), plain_line(book_.opening, -400'000)}));
  const std::int64_t party = testing::insert_test_party(db(), book_.id, "Mehmet");
  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const AccountRef payables = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
  post_credit_debt(db(), book_, payables, false, party, "2026-03-01", 30'000, std::nullopt, date_of("2026-04-20"));
  post_credit_debt(db(), book_, receivables, true, party, "2026-03-02", 80'000, std::nullopt, date_of("2026-06-05"));
  post_credit_debt(db(), book_, receivables, true, party, "2026-03-03", 11'000, std::nullopt);
  post_credit_debt(db(), book_, payables, false, party, "2026-03-04", 22'000, std::nullopt);
  // A card purchase after the last statement: an estimate due in June.
  check_ok(db().exec("INSERT INTO card_settings (account_id, book_id, statement_day, due_day) VALUES (" +
                     std::to_string(book_.card.id) + ", " + std::to_string(book_.id) + ", 1, 10)"),
           "card settings");
  post_test_entry(
      db(), book_.id,
      draft_of(EntryKind::Expense, "2026-05-05", {plain_line(book_.expense, 45'000), plain_line(book_.card, -45'000)}));

  const Forecast f = forecast("2026-05-10", 2);
  EXPECT_EQ(f.cash_now, 1'500'000);
  ASSERT_EQ(f.periods.size(), 3u);
  EXPECT_EQ(f.periods[0].payments, 30'000) << "the overdue payable of April counts now";
  EXPECT_EQ(f.periods[0].collections, 0);
  EXPECT_EQ(f.periods[1].payments, 45'000) << "the card estimate falls due in June";
  EXPECT_EQ(f.periods[1].collections, 80'000);
  EXPECT_EQ(f.periods[2].payments, 0);
  EXPECT_EQ(closings(f), (std::vector<Amount>{1'470'000, 1'505'000, 1'505'000}));
  EXPECT_EQ(f.undated_receivable, 11'000);
  EXPECT_EQ(f.undated_payable, 22'000);
  ASSERT_EQ(f.items.size(), 3u);
  EXPECT_TRUE(f.items[2].provisional);
}

TEST(ForecastSums, OnlyTheNamedKindsWithinThePeriodAndEverythingEarlierInTheFirst) {
  const auto item = [](std::string kind, std::string_view date, Amount amount) {
    CalendarItem i;
    i.kind = std::move(kind);
    i.date = date_of(date);
    i.amount = amount;
    return i;
  };
  const std::vector<CalendarItem> items = {item("PAYABLE", "2026-01-05", 1), item("LOAN", "2026-05-10", 10),
                                           item("CARD", "2026-05-31", 100), item("PAYABLE", "2026-06-01", 1'000),
                                           item("RECEIVABLE", "2026-05-15", 10'000)};
  constexpr std::array<std::string_view, 3> payments{"PAYABLE", "LOAN", "CARD"};
  const Date start = date_of("2026-05-10");
  const Date end = date_of("2026-05-31");
  EXPECT_EQ(sum_items_in_period(items, start, 0, end, payments), 111);
  EXPECT_EQ(sum_items_in_period(items, start, 1, end, payments), 110);
  constexpr std::array<std::string_view, 1> lower{"payable"};
  EXPECT_EQ(sum_items_in_period(items, start, 0, end, lower), 0);

  const std::vector<CalendarItem> huge = {item("LOAN", "2026-05-10", INT64_MAX), item("LOAN", "2026-05-11", 1)};
  EXPECT_EQ(code_of(sum_items_in_period(huge, start, 0, end, payments)), "amount_overflow");
  EXPECT_EQ(forecast_period_closing(100, 20, 30, -40, -500), -390);
  EXPECT_EQ(code_of(forecast_period_closing(INT64_MAX, 0, 1, 0, 0)), "amount_overflow");
  EXPECT_EQ(code_of(forecast_period_closing(INT64_MIN, 0, 0, 0, -1)), "amount_overflow");
}

}  // namespace
}  // namespace ov
