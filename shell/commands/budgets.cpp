// Budget commands: one month's limits with what was spent against them, and
// setting or removing one limit from a month on or for that month only.
#include "shell/commands/registry_parts.h"

#include "services/planning/budgets.h"
#include "shell/dispatch/frame.h"
#include "shell/records/planning_records.h"

namespace ov {
namespace {

using namespace records;

void get_budget(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(month, args->date("month"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_budget_view(OV_TRY(compute_month_budget(c, book_id, month)));
  });
}

void set_budget(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_budget_input));
  OV_ARG(month, args->date("month"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_budget_view(OV_TRY(save_budget_limit(c, book_id, month, input)));
  });
}

}  // namespace

void register_budget_commands(CommandRegistry& r) {
  r.add("get_budget", &get_budget);
  r.add("set_budget", &set_budget);
}

}  // namespace ov
