// Savings goals on a real database: the checks of the form, the account made
// for a goal, progress read from the account's balance, the list and deleting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/planning/goals.h"
#include "services/recurring_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::query_int;
using testing::query_text;
using testing::repeat_text;

class GoalTest : public testing::PlanningTest {
 protected:
  GoalInput goal(std::string name, std::string target, std::optional<std::int64_t> account) {
    GoalInput input;
    input.name = std::move(name);
    input.target = std::move(target);
    input.account_id = account;
    return input;
  }
  // Money moved into (or, negative, out of) the account from the opening account.
  void deposit(const AccountRef& account, Amount amount, std::string_view date = "2026-05-01") {
    const EntryDraft draft = amount > 0 ? testing::two_line_draft(EntryKind::Opening, date_of(date), account, book_.opening, amount)
                                        : testing::two_line_draft(EntryKind::Opening, date_of(date), book_.opening, account, -amount);
    testing::post_test_entry(db(), book_.id, draft);
  }
  GoalView only_goal(std::string_view today) {
    const std::vector<GoalView> goals = load_goal_list(db(), book_.id, date_of(today)).value();
    if (goals.size() != 1) throw std::runtime_error("expected one goal");
    return goals.front();
  }
};

TEST_F(GoalTest, GoalWithoutAnAccountGetsABankAccountNamedLikeIt) {
  const std::int64_t accounts = count("accounts");
  const GoalView view = create_goal(db(), book_.id, goal("  Tatil  ", "10.000,00", std::nullopt), date_of("2026-05-15")).value();
  EXPECT_EQ(count("accounts"), accounts + 1);
  EXPECT_EQ(query_text(db(), "SELECT subtype || ' ' || currency || ' ' || name FROM accounts WHERE id = " +
                                 std::to_string(view.account_id)),
            "BANK TRY Tatil");
  EXPECT_EQ(view.name, "Tatil");
  EXPECT_EQ(view.account, "Tatil");
  EXPECT_EQ(view.target, 1000000);
  EXPECT_EQ(view.target_text, "10.000,00");
  EXPECT_EQ(view.saved, 0);
  EXPECT_EQ(view.percent, 0);
  EXPECT_EQ(view.remaining, 1000000);
  EXPECT_FALSE(view.reached);
  EXPECT_EQ(view.days_left, std::nullopt);
}

TEST_F(GoalTest, RefusedInputsWriteNothing) {
  const AccountRef loan = insert_test_account(db(), book_.id, AccountSubtype::Loan, "Kredi");
  const AccountRef system_cash = insert_test_account(db(), book_.id, AccountSubtype::Cash, "Sistem Kasası", "TRY", true);
  ASSERT_TRUE(create_goal(db(), book_.id, goal("Araba", "500", book_.bank.id), date_of("2026-05-15")).has_value());
  struct GoalCase {
    std::string label;
    GoalInput input;
    std::string code;
  };
  const std::vector<GoalCase> cases = {
      {"second goal on one account", goal("Ev", "500", book_.bank.id), "already_exists"},
      {"credit card", goal("Ev", "500", book_.card.id), "invalid_account_kind"},
      {"loan", goal("Ev", "500", loan.id), "invalid_account_kind"},
      {"category", goal("Ev", "500", book_.expense.id), "invalid_account_kind"},
      {"system account", goal("Ev", "500", system_cash.id), "invalid_account_kind"},
      {"dollar account", goal("Ev", "500", book_.foreign_cash.id), "goal_needs_base_account"},
      {"missing account", goal("Ev", "500", 9999), "account_not_found"},
      {"51 characters", goal(repeat_text("ş", 51), "500", std::nullopt), "name_too_long"},
      {"name of spaces", goal("   ", "500", std::nullopt), "name_required"},
      {"target 0", goal("Ev", "0", std::nullopt), "amount_must_be_positive"},
      {"three decimals", goal("Ev", "1,234", std::nullopt), "too_many_decimals"},
      {"new account named like an asset account", goal("Kasa", "500", std::nullopt), "already_exists"},
  };
  const std::int64_t accounts = count("accounts");
  for (const GoalCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto created = create_goal(db(), book_.id, c.input, date_of("2026-05-15"));
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().code, c.code);
  }
  EXPECT_EQ(count("savings_goals"), 1);
  EXPECT_EQ(count("accounts"), accounts);
  EXPECT_TRUE(create_goal(db(), book_.id, goal(repeat_text("ş", 50), "500", std::nullopt), date_of("2026-05-15"))
                  .has_value());
}

TEST_F(GoalTest, FailedInsertTakesTheNewAccountBack) {
  exec_or_throw(db(), "CREATE TEMP TRIGGER refuse_goal BEFORE INSERT ON savings_goals "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::int64_t accounts = count("accounts");
  EXPECT_FALSE(create_goal(db(), book_.id, goal("Tatil", "500", std::nullopt), date_of("2026-05-15")).has_value());
  EXPECT_EQ(count("accounts"), accounts);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(GoalTest, ProgressFollowsTheAccountBalance) {
  struct ProgressCase {
    std::string label;
    Amount balance;
    std::optional<std::string> target_date;
    Amount saved, remaining;
    std::int64_t percent;
    bool reached;
    std::optional<std::int64_t> days_left;
  };
  const std::vector<ProgressCase> cases = {
      {"past the target", 2500000, "2026-12-31", 2500000, 0, 250, true, 30},
      {"exactly the target", 1000000, std::nullopt, 1000000, 0, 100, true, std::nullopt},
      {"a third, rounded down", 333333, "2026-11-01", 333333, 666667, 33, false, -30},
      {"overdrawn", -50000, std::nullopt, 0, 1000000, 0, false, std::nullopt},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.label);
    exec_or_throw(db(), "DELETE FROM savings_goals");
    const AccountRef account =
        insert_test_account(db(), book_.id, AccountSubtype::Bank, "Hedef " + c.label);
    deposit(account, c.balance);
    GoalInput input = goal("Hedef", "10.000,00", account.id);
    if (c.target_date) input.target_date = date_of(*c.target_date);
    ASSERT_TRUE(create_goal(db(), book_.id, input, date_of("2026-12-01")).has_value());
    const GoalView view = only_goal("2026-12-01");
    EXPECT_EQ(view.saved, c.saved);
    EXPECT_EQ(view.remaining, c.remaining);
    EXPECT_EQ(view.percent, c.percent);
    EXPECT_EQ(view.reached, c.reached);
    EXPECT_EQ(view.days_left, c.days_left);
  }
}

TEST_F(GoalTest, MoneyDatedAfterTodayAlreadyCounts) {
  ASSERT_TRUE(create_goal(db(), book_.id, goal("Tatil", "1.000,00", book_.bank.id), date_of("2026-05-15")).has_value());
  deposit(book_.bank, 40000, "2026-09-01");
  EXPECT_EQ(only_goal("2026-05-15").saved, 40000);
  EXPECT_EQ(only_goal("2026-05-15").percent, 40);
}

TEST_F(GoalTest, ListIsInCreationOrderAndDeletingKeepsTheAccount) {
  const std::int64_t first = create_goal(db(), book_.id, goal("Zeytin", "100", book_.bank.id), date_of("2026-05-15"))->id;
  const std::int64_t second = create_goal(db(), book_.id, goal("Araba", "100", book_.cash.id), date_of("2026-05-15"))->id;
  const std::vector<GoalView> list = load_goal_list(db(), book_.id, date_of("2026-05-15")).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, first);
  EXPECT_EQ(list[1].id, second);
  EXPECT_EQ(find_goal(query_goals(db(), book_.id).value(), second)->name, "Araba");
  EXPECT_EQ(find_goal(query_goals(db(), book_.id).value(), 9999), std::nullopt);

  ASSERT_TRUE(delete_goal(db(), book_.id, first).has_value());
  EXPECT_EQ(delete_goal(db(), book_.id, first).error().code, "goal_not_found");
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM accounts WHERE id = " + std::to_string(book_.bank.id)), 1);
  // The freed account can serve another goal.
  EXPECT_TRUE(create_goal(db(), book_.id, goal("Ev", "100", book_.bank.id), date_of("2026-05-15")).has_value());
}

TEST_F(GoalTest, GoalOfAnotherBookCannotBeDeleted) {
  const std::int64_t id = create_goal(db(), book_.id, goal("Tatil", "100", book_.bank.id), date_of("2026-05-15"))->id;
  const testing::FixtureBook other = testing::create_fixture_book(db(), "Başka Defter");
  EXPECT_EQ(delete_goal(db(), other.id, id).error().code, "goal_not_found");
  EXPECT_EQ(count("savings_goals"), 1);
}

}  // namespace
}  // namespace ov
