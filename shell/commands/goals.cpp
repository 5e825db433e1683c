// Savings goal commands: the goals of a book with their progress, adding,
// renaming and re-targeting, and removing one.
#include "shell/commands/registry_parts.h"

#include "core/amount_text.h"
#include "services/ledger/names.h"
#include "services/planning/goals.h"
#include "shell/dispatch/frame.h"
#include "shell/records/planning_records.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/ledger_volume.h"

namespace ov {
namespace {

using namespace records;

constexpr std::string_view kUpdateGoalSql =
    "UPDATE savings_goals SET name = ?3, target = ?4, target_date = ?5\n"
    "              WHERE book_id = ?1 AND id = ?2";

AppError goal_not_found() { return AppError::business_rule("goal_not_found"); }

// The account a goal was made on never changes: the input's accountId is not read.
Result<GoalView> update_goal_row(Connection& c, std::int64_t book_id, std::int64_t goal_id, const GoalInput& input,
                                 Date today) {
  const Book book = OV_TRY(load_book(c, book_id));
  const std::string name = OV_TRY(checked_name(input.name, kMaxGoalNameChars));
  const MinorDigits digits = OV_TRY(currency_minor_digits(c, book.base_currency));
  const Amount target = OV_TRY(parse_amount(input.target, digits)).minor;
  if (target <= 0) return fail(AppError::validation("amount_must_be_positive"));
  OV_TRY(check_divisor(c, Divisor::Percent, target));

  Statement st = OV_TRY(c.prepare(kUpdateGoalSql));
  st.bind_int64(1, book_id).bind_int64(2, goal_id).bind_text(3, name).bind_int64(4, target);
  if (input.target_date)
    st.bind_text(5, date_text(*input.target_date));
  else
    st.bind_null(5);
  OV_TRY(st.run());
  if (c.changes() == 0) return fail(goal_not_found());

  const std::vector<SavingsGoal> goals = OV_TRY(query_goals(c, book_id));
  const std::optional<SavingsGoal> goal = find_goal(goals, goal_id);
  if (!goal) return fail(goal_not_found());
  return goal_progress(c, book, *goal, today);
}

void list_goals(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_goal_views(OV_TRY(load_goal_list(c, book_id, today)));
  });
}

void add_goal(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_goal_input));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_goal_view(OV_TRY(create_goal(c, book_id, input, today)));
  });
}

void update_goal(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(goal_id, args->i64("goalId"));
  OV_ARG(input, args->record("input", read_goal_input));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_goal_view(OV_TRY(update_goal_row(c, book_id, goal_id, input, today)));
  });
}

void remove_goal(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(goal_id, args->i64("goalId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(delete_goal(c, book_id, goal_id));
    return std::string("null");
  });
}

}  // namespace

void register_goal_commands(CommandRegistry& r) {
  r.add("list_goals", &list_goals);
  r.add("add_goal", &add_goal);
  r.add("update_goal", &update_goal);
  r.add("remove_goal", &remove_goal);
}

}  // namespace ov
