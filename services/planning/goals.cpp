// Savings goals: the amount saved is never stored but read from the goal
// account's balance on every view.
#include "services/planning/goals.h"

#include <algorithm>

#include "core/amount_text.h"
#include "core/money.h"
#include "services/ledger/names.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/ledger_volume.h"
#include "storage/repo/reports.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kDeleteGoal = "DELETE FROM savings_goals WHERE book_id = ?1 AND id = ?2";

AppError goal_not_found() { return AppError::business_rule("goal_not_found"); }

Status check_goal_account(Connection& connection, const Book& book, std::int64_t account_id) {
  const Account account = OV_TRY(load_account(connection, book.id, account_id));
  const bool kind_ok = account.subtype == AccountSubtype::Cash || account.subtype == AccountSubtype::Bank;
  if (!kind_ok || account.is_system) return fail(AppError::validation("invalid_account_kind"));
  if (account.currency != book.base_currency) return fail(AppError::validation("goal_needs_base_account"));
  const std::vector<SavingsGoal> goals = OV_TRY(query_goals(connection, book.id));
  if (std::ranges::any_of(goals, [&](const SavingsGoal& goal) { return goal.account_id == account_id; })) {
    return fail(AppError::business_rule("already_exists"));
  }
  return {};
}

}  // namespace

Result<AccountView> create_goal_account(Connection& connection, std::int64_t book_id, const std::string& name,
                                        Date today) {
  NewAccount account;
  account.kind = "BANK";
  account.name = name;
  return create_account(connection, book_id, account, today);
}

Result<GoalView> create_goal(Connection& connection, std::int64_t book_id, const GoalInput& input, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::string name = OV_TRY(checked_name(input.name, kMaxGoalNameChars));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  const Amount target = OV_TRY(parse_amount(input.target, digits)).minor;
  if (target <= 0) return fail(AppError::validation("amount_must_be_positive"));
  // The percent divides what the account holds by the target.
  OV_TRY(check_divisor(connection, Divisor::Percent, target));

  return unit_of_work(connection, [&]() -> Result<GoalView> {
    std::int64_t account_id = 0;
    if (input.account_id) {
      OV_TRY(check_goal_account(connection, book, *input.account_id));
      account_id = *input.account_id;
    } else {
      account_id = OV_TRY(create_goal_account(connection, book.id, name, today)).id;
    }
    const std::int64_t id = OV_TRY(insert_goal(connection, book.id, account_id, name, target, input.target_date));
    const std::vector<SavingsGoal> goals = OV_TRY(query_goals(connection, book.id));
    const std::optional<SavingsGoal> goal = find_goal(goals, id);
    if (!goal) return fail(goal_not_found());
    return goal_progress(connection, book, *goal, today);
  });
}

Result<GoalView> goal_progress(Connection& connection, const Book& book, const SavingsGoal& goal, Date today) {
  const Account account = OV_TRY(load_account(connection, book.id, goal.account_id));
  const AccountSums sums = OV_TRY(account_balance_at(connection, book.id, goal.account_id));
  const Amount saved = std::max<Amount>(sums.amount, 0);
  const GoalFigures figures = OV_TRY(goal_figures(goal.target, saved));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));

  GoalView view;
  view.id = goal.id;
  view.name = goal.name;
  view.target = goal.target;
  view.target_text = format_amount(goal.target, digits);
  view.target_date = goal.target_date;
  view.account_id = goal.account_id;
  view.account = account.name;
  view.saved = saved;
  view.remaining = figures.remaining;
  view.percent = figures.percent;
  view.reached = saved >= goal.target;
  if (goal.target_date) view.days_left = days_from_date(*goal.target_date) - days_from_date(today);
  return view;
}

Result<std::vector<GoalView>> load_goal_list(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::vector<SavingsGoal> goals = OV_TRY(query_goals(connection, book_id));
  std::vector<GoalView> views;
  views.reserve(goals.size());
  for (const SavingsGoal& goal : goals) views.push_back(OV_TRY(goal_progress(connection, book, goal, today)));
  return views;
}

Status delete_goal(Connection& connection, std::int64_t book_id, std::int64_t goal_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kDeleteGoal));
  statement.bind_int64(1, book_id).bind_int64(2, goal_id);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(goal_not_found());
  return {};
}

std::optional<SavingsGoal> find_goal(std::span<const SavingsGoal> goals, std::int64_t goal_id) {
  const auto it = std::ranges::find(goals, goal_id, &SavingsGoal::id);
  if (it == goals.end()) return std::nullopt;
  return *it;
}

}  // namespace ov
