// The command dispatcher: routes a call by exact name to its command function,
// on the calling thread for synchronous commands and on the task pool for the
// asynchronous ones.
#pragma once

#include <array>
#include <string_view>

#include "shell/dispatch/command_call.h"
#include "shell/dispatch/command_table.h"
#include "shell/dispatch/task_pool.h"

namespace ov {

using CommandFn = void (*)(CommandCall& call);

// The function behind each of the 130 names; unfilled names answer
// not_implemented through the command frame.
class CommandRegistry {
 public:
  CommandRegistry();
  // Returns false for a name outside the command table.
  bool add(std::string_view name, CommandFn fn);
  CommandFn at(int index) const { return fns_[index]; }

 private:
  std::array<CommandFn, kCommandCount> fns_;
};

// Fills the registry with every command the application has.
void register_all_commands(CommandRegistry& registry);

class Dispatcher {
 public:
  Dispatcher(const CommandRegistry& registry, TaskPool& pool) : registry_(registry), pool_(pool) {}
  // True when the name is known (answered by now, or by the task later);
  // false releases the call unanswered.
  bool dispatch(CommandCall call);

 private:
  const CommandRegistry& registry_;
  TaskPool& pool_;
};

}  // namespace ov
