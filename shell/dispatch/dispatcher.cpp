// Routing of command calls.
#include "shell/dispatch/dispatcher.h"

#include "shell/dispatch/frame.h"

namespace ov {
namespace {

void not_implemented(CommandCall& call) {
  if (!command_args(call)) return;
  run_without_database(call, [] () -> Result<std::string> { return fail(AppError::unexpected("not_implemented")); });
}

}  // namespace

CommandRegistry::CommandRegistry() { fns_.fill(&not_implemented); }

bool CommandRegistry::add(std::string_view name, CommandFn fn) {
  int i = find_command(name);
  if (i < 0) return false;
  fns_[i] = fn;
  return true;
}

bool Dispatcher::dispatch(CommandCall call) {
  int i = find_command(call.name);
  if (i < 0) return false;
  CommandFn fn = registry_.at(i);
  if (kCommandNames[i].mode == CommandMode::Sync) {
    fn(call);
  } else {
    pool_.post([fn, call = std::move(call)]() mutable { fn(call); });
  }
  return true;
}

}  // namespace ov
