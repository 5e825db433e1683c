// Savings goals: a target on one cash or bank account whose balance is what
// has been saved; creating, listing, progress and deleting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/ledger/accounts.h"
#include "storage/repo/activities_goals.h"

namespace ov {

class Connection;
struct Book;

inline constexpr std::size_t kMaxGoalNameChars = 50;

struct GoalInput {
  std::string name;
  std::string target;  // as typed
  std::optional<Date> target_date;
  std::optional<std::int64_t> account_id;  // none: a new account named like the goal
};

struct GoalView {
  std::int64_t id = 0;
  std::string name;
  Amount target = 0;
  std::string target_text;
  std::optional<Date> target_date;
  std::int64_t account_id = 0;
  std::string account;
  Amount saved = 0;      // the account's balance, never below 0
  Amount remaining = 0;  // never below 0
  std::int64_t percent = 0;  // rounded down; above 100 once the target is passed
  bool reached = false;
  std::optional<std::int64_t> days_left;  // negative once the target date has passed

  bool operator==(const GoalView&) const = default;
};

// Checks, makes the account when none is given and stores the goal, all in
// one unit of work.
Result<GoalView> create_goal(Connection& connection, std::int64_t book_id, const GoalInput& input, Date today);

Result<GoalView> goal_progress(Connection& connection, const Book& book, const SavingsGoal& goal, Date today);

// In goal id order; the first unreadable goal fails the whole list.
Result<std::vector<GoalView>> load_goal_list(Connection& connection, std::int64_t book_id, Date today);

// The goal's account and its entries stay; goal_not_found when nothing was deleted.
Status delete_goal(Connection& connection, std::int64_t book_id, std::int64_t goal_id);

std::optional<SavingsGoal> find_goal(std::span<const SavingsGoal> goals, std::int64_t goal_id);

// A BANK account in the base currency named like the goal.
Result<AccountView> create_goal_account(Connection& connection, std::int64_t book_id, const std::string& name,
                                        Date today);

}  // namespace ov
