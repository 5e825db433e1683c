// Command frame: one place for the lock check, the database lock, the warning
// and the error reply, so that every command answers the same way.
#include "shell/dispatch/frame.h"

#include "core/log.h"
#include "shell/database_opening.h"
#include "storage/error.h"
#include "storage/json/writer.h"

namespace ov {

std::string error_to_reply(const AppError& error) {
  json::Writer w;
  w.begin_object()
      .key("code").string(error.code)
      .key("kind").string(kind_wire_name(error.kind))
      .key("messageKey").string(error.message_key)
      .key("params").begin_object();
  for (const auto& [k, v] : error.params) w.key(k).string(v);  // std::map keeps byte order
  w.end_object().end_object();
  return w.take();
}

void log_command_failure(std::string_view command, const AppError& error) {
  log_command_failure(command, error.code);
}

void log_command_failure(std::string_view command, std::string_view code) {
  log_warn("orvanta_lib::commands", "komut başarısız", {{"command", command, true}, {"code", code}});
}

void refuse_arguments(CommandCall& call, const records::ReadError& error) {
  std::string text;
  json::append_quoted(text, records::refusal_text(call.name, error));
  call.reply.reject(std::move(text));
}

std::optional<records::Fields> command_args(CommandCall& call) {
  if (!call.state) {
    refuse_arguments(call, records::ReadError{"state", "the application state is not ready"});
    return std::nullopt;
  }
  auto f = records::Fields::object(call.args);
  if (!f) {
    refuse_arguments(call, records::ReadError{"args", f.error().reason});
    return std::nullopt;
  }
  return std::move(*f);
}

void answer(CommandCall& call, Result<std::string> result, FrameOptions options) {
  if (result) {
    // The transports hand an ok answer over without allocating.
    call.reply.resolve(std::move(*result));
    return;
  }
  if (options.log_failure) log_command_failure(call.name, result.error());
  call.reply.reject(error_to_reply(result.error()));
}

Result<std::string> database_result(AppState& state, const DatabaseBody& body, FrameOptions options) {
  if (options.guarded && state.locked.load()) return fail(AppError::business_rule("app_locked"));
  auto guard = state.database.lock();
  Connection* c = OV_TRY(command_connection(state, guard, options.guarded));
  return unit_of_work(*c, [&] { return body(*c); });
}

void run_with_database(CommandCall& call, const DatabaseBody& body, FrameOptions options) {
  // The guard is released before anything is logged or answered.
  answer(call, database_result(*call.state, body, options), options);
}

void run_without_database(CommandCall& call, const PlainBody& body, FrameOptions options) {
  if (options.guarded && call.state->locked.load()) return answer(call, fail(AppError::business_rule("app_locked")), options);
  answer(call, body(), options);
}

}  // namespace ov
