// The frame every command runs in: argument reading with its plain-text
// refusal, the lock check, the database lock and slot, the body, the failure
// warning and the error reply.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "shell/dispatch/command_call.h"
#include "shell/records/fields.h"
#include "shell/state.h"
#include "storage/db.h"

namespace ov {

// {"code":…,"kind":…,"messageKey":…,"params":{…}}, keys in byte order.
std::string error_to_reply(const AppError& error);
// WARN "komut başarısız" with `command` and `code`, module orvanta_lib::commands.
void log_command_failure(std::string_view command, const AppError& error);
void log_command_failure(std::string_view command, std::string_view code);

// Rejects the call with the plain JSON string naming the argument and the command.
void refuse_arguments(CommandCall& call, const records::ReadError& error);

struct FrameOptions {
  bool guarded = true;       // refuse with app_locked while the application is locked
  bool log_failure = true;   // the preview commands answer without the warning
};

using DatabaseBody = std::function<Result<std::string>(Connection&)>;
using PlainBody = std::function<Result<std::string>()>;

// Steps 3 to 6 around a body that needs the database: its reply JSON text, or
// the error. The body runs inside one unit of work of its own, which commits
// only once the reply text is made: a reply that cannot be made undoes
// everything the call wrote, and once a write has committed nothing is left
// to do but hand the ready text over. A body that throws unwinds through the
// database guard, which marks the database poisoned for good only when the
// fault left it half-done (a unit of work that could not be rolled back);
// run_contained, around every command function, answers the call. The guard
// is released when this returns.
Result<std::string> database_result(AppState& state, const DatabaseBody& body, FrameOptions options = {});
// Steps 7 and 8: resolves with the reply text, or rejects with the error
// reply after the warning.
void answer(CommandCall& call, Result<std::string> result, FrameOptions options = {});

// The whole frame around a body that needs the database: answer(database_result(...)).
void run_with_database(CommandCall& call, const DatabaseBody& body, FrameOptions options = {});
// The same frame for a body that never touches the database.
void run_without_database(CommandCall& call, const PlainBody& body, FrameOptions options = {});

// The arguments object as fields; refuses the call when the shell holds no state.
std::optional<records::Fields> command_args(CommandCall& call);

}  // namespace ov

// Reads one argument or refuses the call with the plain-text reason and returns.
#define OV_ARG(var, expr)                                  \
  auto var##_read_ = (expr);                               \
  if (!var##_read_) return ::ov::refuse_arguments(call, var##_read_.error()); \
  auto var = std::move(*var##_read_)
