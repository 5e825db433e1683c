// Month budgets on a real database: limits in force from their month on,
// the "only this month" choice, spending per category tree, the order of the
// lines, and the dashboard's summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/planning/budgets.h"
#include "services/recurring_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::post_test_entry;

class BudgetTest : public testing::PlanningTest {
 protected:
  BudgetView save(std::string_view month, std::optional<std::string> amount, bool only = false,
                  std::optional<std::int64_t> category = std::nullopt) {
    BudgetInput input;
    input.category_id = category;
    input.amount = std::move(amount);
    input.only_this_month = only;
    const auto saved = save_budget_limit(db(), book_.id, date_of(month), input);
    if (!saved) throw std::runtime_error("save_budget_limit: " + saved.error().one_line());
    return *saved;
  }
  BudgetView month(std::string_view date) { return compute_month_budget(db(), book_.id, date_of(date)).value(); }
  void spend(const AccountRef& category, std::string_view date, Amount amount) {
    post_test_entry(db(), book_.id, testing::two_line_draft(EntryKind::Expense, date_of(date), category, book_.cash, amount));
  }
  // The limit of the overall line, or of the category's line, in force that month.
  std::optional<Amount> limit_in(std::string_view date, std::optional<std::int64_t> category) {
    const BudgetView view = month(date);
    if (!category) return view.general ? std::optional<Amount>(view.general->limit) : std::nullopt;
    for (const BudgetLine& line : view.categories) {
      if (line.category_id == category) return line.limit;
    }
    return std::nullopt;
  }
};

TEST_F(BudgetTest, ALimitHoldsFromItsMonthAndOnlyThisMonthGivesTheOldOneBack) {
  struct Row {
    std::string month;
    std::optional<std::string> amount;
  };
  struct LimitCase {
    std::string label;
    bool category;
    std::vector<Row> before;
    Row change;
    bool only;
    std::vector<std::optional<Amount>> want;  // February to May
  };
  const std::vector<LimitCase> cases = {
      {"only March over February's limit", true, {{"2026-02-01", "500,00"}}, {"2026-03-01", "1.000,00"}, true,
       {50000, 100000, 50000, 50000}},
      {"only March with nothing before", false, {}, {"2026-03-20", "1.000,00"}, true,
       {std::nullopt, 100000, std::nullopt, std::nullopt}},
      {"only March when April has its own row", true, {{"2026-02-01", "500,00"}, {"2026-04-01", "700,00"}},
       {"2026-03-01", "1.000,00"}, true, {50000, 100000, 70000, 70000}},
      {"from March on", false, {{"2026-02-01", "500,00"}}, {"2026-03-01", "1.000,00"}, false,
       {50000, 100000, 100000, 100000}},
      {"blank removes from March on", true, {{"2026-02-01", "500,00"}}, {"2026-03-01", "  "}, false,
       {50000, std::nullopt, std::nullopt, std::nullopt}},
      {"absent amount only in March", false, {{"2026-02-01", "500,00"}}, {"2026-03-01", std::nullopt}, true,
       {50000, std::nullopt, 50000, 50000}},
  };
  int n = 0;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    book_ = testing::create_fixture_book(db(), "Defter " + std::to_string(++n));
    const std::optional<std::int64_t> category = c.category ? std::optional(book_.expense.id) : std::nullopt;
    for (const Row& row : c.before) save(row.month, row.amount, false, category);
    const BudgetView reply = save(c.change.month, c.change.amount, c.only, category);
    EXPECT_EQ(reply.month_start, date_of("2026-03-01"));
    const std::vector<std::string> months = {"2026-02-10", "2026-03-10", "2026-04-10", "2026-05-10"};
    for (std::size_t i = 0; i < months.size(); ++i) {
      EXPECT_EQ(limit_in(months[i], category), c.want[i]) << months[i];
    }
  }
}

TEST_F(BudgetTest, RefusedLimitsWriteNothing) {
  const AccountRef system_expense =
      insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Sistem Gideri", "TRY", true);
  struct RefusedCase {
    std::string label;
    std::optional<std::int64_t> category;
    std::string amount;
    std::string code;
  };
  const std::vector<RefusedCase> cases = {
      {"zero", std::nullopt, "0", "amount_must_be_positive"},
      {"negative", book_.expense.id, "-10", "amount_must_be_positive"},
      {"text", std::nullopt, "abc", "invalid_amount"},
      {"three decimals", std::nullopt, "1,234", "too_many_decimals"},
      {"income category", book_.income.id, "100", "category_mismatch"},
      {"system expense account", system_expense.id, "100", "category_mismatch"},
      {"money account", book_.cash.id, "100", "category_mismatch"},
      {"missing category", 9999, "100", "account_not_found"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.label);
    BudgetInput input{.category_id = c.category, .amount = c.amount, .only_this_month = true};
    const auto saved = save_budget_limit(db(), book_.id, date_of("2026-03-01"), input);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().code, c.code);
  }
  EXPECT_EQ(count("budget_months"), 0);
}

TEST_F(BudgetTest, FailureOnTheNextMonthsRowTakesThisMonthsRowBack) {
  save("2026-02-01", "500,00");
  exec_or_throw(db(), "CREATE TEMP TRIGGER refuse_april BEFORE INSERT ON budget_months WHEN NEW.month = '2026-04' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  BudgetInput input{.category_id = std::nullopt, .amount = "1.000,00", .only_this_month = true};
  EXPECT_FALSE(save_budget_limit(db(), book_.id, date_of("2026-03-01"), input).has_value());
  EXPECT_EQ(count("budget_months"), 1);
  EXPECT_EQ(limit_in("2026-03-10", std::nullopt), 50000);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(BudgetTest, SpendingCoversSubcategoriesAndLinesAreOrderedByHowFarOverTheyAre) {
  const AccountRef vegetables = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Sebze", "TRY",
                                                    false, book_.expense.id);
  const AccountRef tomatoes = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Domates", "TRY",
                                                  false, vegetables.id);
  const AccountRef rent = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Kira");
  const AccountRef travel = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Ulaşım");
  const AccountRef fuel = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Akaryakıt");
  save("2026-03-01", "1.000,00", false, book_.expense.id);
  save("2026-03-01", "100,00", false, vegetables.id);
  save("2026-03-01", "500,00", false, rent.id);
  save("2026-03-01", "300,00", false, travel.id);
  save("2026-03-01", "50,00", false, fuel.id);
  save("2026-03-01", "2.000,00");
  spend(tomatoes, "2026-03-05", 15000);
  spend(book_.expense, "2026-03-06", 20000);
  spend(rent, "2026-03-01", 50000);
  spend(travel, "2026-03-31", 60000);
  spend(fuel, "2026-03-07", 10000);
  spend(book_.expense, "2026-04-01", 99900);  // another month

  const BudgetView view = month("2026-03-15");
  EXPECT_EQ(view.currency, "TRY");
  EXPECT_EQ(view.month_end, date_of("2026-03-31"));
  EXPECT_EQ(view.total_spent, 155000);
  ASSERT_TRUE(view.general.has_value());
  EXPECT_EQ(view.general->percent, 77);
  EXPECT_EQ(view.general->name, "");
  EXPECT_EQ(view.general->limit_text, "2.000,00");

  struct LineWant {
    std::string name;
    Amount spent, remaining, over;
    std::int64_t percent;
  };
  // Over first (twice the limit before half again), then by percent; the
  // parent's line also counts the grandchild's spending.
  const std::vector<LineWant> want = {
      {"Akaryakıt", 10000, 0, 5000, 200}, {"Ulaşım", 60000, 0, 30000, 200}, {"Sebze", 15000, 0, 5000, 150},
      {"Kira", 50000, 0, 0, 100},         {"Market", 35000, 65000, 0, 35},
  };
  ASSERT_EQ(view.categories.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    const BudgetLine& line = view.categories[i];
    EXPECT_EQ(line.name, want[i].name);
    EXPECT_EQ(line.spent, want[i].spent);
    EXPECT_EQ(line.remaining, want[i].remaining);
    EXPECT_EQ(line.over, want[i].over);
    EXPECT_EQ(line.percent, want[i].percent);
  }
}

TEST_F(BudgetTest, RefundsBeyondSpendingLeaveTheLinesAtZero) {
  save("2026-03-01", "500,00");
  save("2026-03-01", "400,00", false, book_.expense.id);
  spend(book_.expense, "2026-03-02", 10000);
  post_test_entry(db(), book_.id,
                  testing::two_line_draft(EntryKind::Refund, date_of("2026-03-03"), book_.cash, book_.expense, 30000));
  const BudgetView view = month("2026-03-15");
  EXPECT_EQ(view.total_spent, -20000);
  for (const BudgetLine& line : {*view.general, view.categories.at(0)}) {
    EXPECT_EQ(line.spent, 0);
    EXPECT_EQ(line.remaining, line.limit);
    EXPECT_EQ(line.percent, 0);
  }
}

TEST_F(BudgetTest, LimitOfACategoryGoneFromTheBookIsLeftOut) {
  save("2026-03-01", "400,00", false, book_.expense.id);
  exec_or_throw(db(), "PRAGMA foreign_keys = OFF; INSERT INTO budget_months (book_id, category_id, month, amount) "
                      "VALUES (" + std::to_string(book_.id) + ", 9999, '2026-03', 100); PRAGMA foreign_keys = ON");
  const BudgetView view = month("2026-03-15");
  ASSERT_EQ(view.categories.size(), 1u);
  EXPECT_EQ(view.categories[0].category_id, book_.expense.id);
}

TEST_F(BudgetTest, DashboardSummary) {
  EXPECT_EQ(summarize_month_budget(db(), book_.id, date_of("2026-03-15")).value(), std::nullopt);
  save("2026-03-01", "500,00");
  const std::optional<DashboardBudget> general_only = summarize_month_budget(db(), book_.id, date_of("2026-03-15")).value();
  ASSERT_TRUE(general_only.has_value());
  EXPECT_EQ(general_only->general->limit, 50000);
  EXPECT_EQ(general_only->category_count, 0u);

  const AccountRef rent = insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Kira");
  save("2026-03-01", "100,00", false, rent.id);
  save("2026-03-01", "100,00", false, book_.expense.id);
  spend(rent, "2026-03-02", 10001);
  const DashboardBudget summary = summarize_month_budget(db(), book_.id, date_of("2026-03-15")).value().value();
  EXPECT_EQ(summary.category_count, 2u);
  EXPECT_EQ(summary.over_count, 1u);
}

TEST_F(BudgetTest, MonthBoundsAndText) {
  const BudgetView leap = month("2028-02-10");
  EXPECT_EQ(leap.month_start, date_of("2028-02-01"));
  EXPECT_EQ(leap.month_end, date_of("2028-02-29"));
  EXPECT_EQ(month_text(date_of("2026-03-31")), "2026-03");
  EXPECT_EQ(save_budget_limit(db(), book_.id, date_of("2999-12-01"), BudgetInput{}).error().code, "invalid_date");
}

}  // namespace
}  // namespace ov
