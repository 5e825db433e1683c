// The command dispatcher: routes a call by exact name to its command function
// on one of three lanes. The dispatching thread (the GTK main loop, or the
// test host's reader) never waits on the database: synchronous commands that
// need it run in arrival order on one command thread, those that don't answer
// at once, and the asynchronous ones run on the task pool.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shell/dispatch/command_call.h"
#include "shell/dispatch/command_table.h"
#include "shell/dispatch/task_pool.h"

namespace ov {

using CommandFn = void (*)(CommandCall& call);

// Where the dispatcher runs a command function. By default a synchronous
// command runs on the command thread, since nearly every one needs the
// database, and an asynchronous one in a task of the pool.
enum class Placement : std::uint8_t {
  Default,
  // Synchronous and free of the database: runs on the dispatching thread and
  // answers at once, whatever holds the database.
  DispatchingThread,
  // Asynchronous, with a check that must not wait for a worker: the function
  // starts on the dispatching thread, answers there when the check fails, and
  // hands the rest of its work to the pool with CommandCall::continue_in_pool.
  CheckThenPool,
};

// The function behind each of the 130 names; unfilled names answer
// not_implemented through the command frame.
class CommandRegistry {
 public:
  CommandRegistry();
  // False for a name outside the command table, and for a placement that
  // does not fit the command's mode.
  bool add(std::string_view name, CommandFn fn, Placement placement = Placement::Default);
  CommandFn at(int index) const { return fns_[index]; }
  Placement placement(int index) const { return placements_[index]; }

 private:
  std::array<CommandFn, kCommandCount> fns_;
  std::array<Placement, kCommandCount> placements_{};
};

// Fills the registry with every command the application has.
void register_all_commands(CommandRegistry& registry);

// Runs a command function so that nothing it throws leaves: the call is
// answered with the error `unexpected` (after an ERROR line with the fault and
// the usual failure warning) unless it was answered already. A database guard
// that the fault unwound through has judged by then whether it left the
// database half-done, and poisoned it if so.
void run_contained(CommandCall& call, CommandFn fn) noexcept;
// The rest of a CheckThenPool command (CommandCall::continue_in_pool), run
// and contained like a command function.
void run_continuation(CommandCall& call) noexcept;

class Dispatcher {
 public:
  Dispatcher(const CommandRegistry& registry, TaskPool& pool) : registry_(registry), pool_(pool) {}
  // True when the name is known (answered by now, or later from another
  // thread); false releases the call unanswered. Never throws.
  bool dispatch(CommandCall call);
  // Blocks until the command thread and the pool have nothing left to run
  // (tests, the test host's end of input).
  void drain();

 private:
  void post(TaskPool& lane, CommandCall call, CommandFn fn);

  const CommandRegistry& registry_;
  TaskPool& pool_;
  TaskPool command_thread_{1, 1, "ov-command"};
};

}  // namespace ov
