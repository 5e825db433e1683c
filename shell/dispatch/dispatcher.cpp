// Routing of command calls and the containment of their faults.
#include "shell/dispatch/dispatcher.h"

#include "core/log.h"
#include "shell/dispatch/frame.h"

namespace ov {
namespace {

constexpr std::string_view kModule = "orvanta_lib::commands";

void not_implemented(CommandCall& call) {
  if (!command_args(call)) return;
  run_without_database(call, [] () -> Result<std::string> { return fail(AppError::unexpected("not_implemented")); });
}

// Inside a catch block: the ERROR line with the fault, then the answer every
// failed command gives.
void answer_fault(CommandCall& call) noexcept {
  log_contained_fault(kModule, "komut iç hatayla bitti", {{"command", call.name, true}});
  if (call.reply.answered()) return;
  log_command_failure(call.name, "unexpected");
  // The reply needs memory too, and the fault was most often the lack of it:
  // a few tries, as what the failed command held has been freed by now.
  for (int attempt = 0; attempt < 3 && !call.reply.answered(); ++attempt) {
    try {
      call.reply.reject(error_to_reply(AppError::unexpected("unexpected")));
    } catch (...) {
    }
  }
  // Not even the reply could be built: the window's bridge (and the test
  // host) settle a call dropped unanswered by themselves.
}

}  // namespace

void run_continuation(CommandCall& call) noexcept {
  try {
    std::unique_ptr<CommandCall::Continuation> rest = std::move(call.continuation);
    (*rest)(call);
  } catch (...) {
    answer_fault(call);
  }
}

CommandRegistry::CommandRegistry() { fns_.fill(&not_implemented); }

bool CommandRegistry::add(std::string_view name, CommandFn fn, Placement placement) {
  int i = find_command(name);
  if (i < 0) return false;
  const bool sync = kCommandNames[i].mode == CommandMode::Sync;
  if ((placement == Placement::DispatchingThread && !sync) || (placement == Placement::CheckThenPool && sync))
    return false;
  fns_[i] = fn;
  placements_[i] = placement;
  return true;
}

void run_contained(CommandCall& call, CommandFn fn) noexcept {
  try {
    fn(call);
  } catch (...) {
    answer_fault(call);
  }
}

void Dispatcher::post(TaskPool& lane, CommandCall call, CommandFn fn) {
  lane.post([fn, call = std::move(call)]() mutable { run_contained(call, fn); });
}

bool Dispatcher::dispatch(CommandCall call) {
  int i = find_command(call.name);
  if (i < 0) return false;
  CommandFn fn = registry_.at(i);
  try {
    switch (registry_.placement(i)) {
      case Placement::DispatchingThread:
        run_contained(call, fn);
        break;
      case Placement::CheckThenPool:
        run_contained(call, fn);
        if (call.continuation && !call.reply.answered())
          pool_.post([call = std::move(call)]() mutable { run_continuation(call); });
        break;
      case Placement::Default:
        post(kCommandNames[i].mode == CommandMode::Sync ? command_thread_ : pool_, std::move(call), fn);
        break;
    }
  } catch (...) {
    // Only queueing can fail here (memory, threads); the call went with it.
    log_contained_fault(kModule, "komut sıraya alınamadı", {{"command", kCommandNames[i].name, true}});
  }
  return true;
}

void Dispatcher::drain() {
  command_thread_.drain();
  pool_.drain();
}

}  // namespace ov
