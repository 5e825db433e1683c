// The application lock commands. They own the lock flag of the application
// state; hashing and the failure count live in the lock service.
#include "shell/commands/registry_parts.h"

#include "core/clock.h"
#include "shell/dispatch/frame.h"
#include "shell/lock/app_lock.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

constexpr FrameOptions kUnguarded{.guarded = false, .log_failure = true};

std::string lock_status_reply(const LockStatusValue& s, bool locked) {
  json::Writer w;
  w.begin_object()
      .key("enabled").boolean(s.enabled)
      .key("locked").boolean(locked)
      .key("waitSeconds").integer(s.wait_seconds)
      .end_object();
  return w.take();
}

std::string code_reply(const std::string& code) {
  std::string out;
  json::append_quoted(out, code);
  return out;
}

void get_lock_status(CommandCall& call) {
  if (!command_args(call)) return;
  AppState* state = call.state;
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        auto s = OV_TRY(load_lock_status(c, unix_now()));
        return lock_status_reply(s, state->locked.load());
      },
      kUnguarded);
}

void lock_app(CommandCall& call) {
  if (!command_args(call)) return;
  AppState* state = call.state;
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        auto s = OV_TRY(load_lock_status(c, unix_now()));
        if (s.enabled) state->locked.exchange(true);
        return lock_status_reply(s, state->locked.load());
      },
      kUnguarded);
}

// The application unlocks once what a successful check writes has committed,
// and only then: an unlock answered with an error leaves it locked.
void answer_unlocking(CommandCall& call, Result<std::string> result) {
  if (result) call.state->locked.exchange(false);
  answer(call, std::move(result), kUnguarded);
}

void unlock_app(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(password, args->text("password"));
  answer_unlocking(call, database_result(
                             *call.state,
                             [&](Connection& c) -> Result<std::string> {
                               OV_TRY(verify_lock_password(c, kLockPasswordKey, password, unix_now()));
                               auto s = OV_TRY(load_lock_status(c, unix_now()));
                               return lock_status_reply(s, false);
                             },
                             kUnguarded));
}

void enable_app_lock(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(password, args->text("password"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return code_reply(OV_TRY(enable_lock(c, password)));
  });
}

void change_app_lock_password(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(current, args->text("current"));
  OV_ARG(next, args->text("new"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return code_reply(OV_TRY(change_lock_password(c, current, next, unix_now())));
  });
}

void disable_app_lock(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(password, args->text("password"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(disable_lock(c, password, unix_now()));
    return std::string("null");
  });
}

void reset_app_lock(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(code, args->text("code"));
  OV_ARG(next, args->text("new"));
  answer_unlocking(call, database_result(
                             *call.state,
                             [&](Connection& c) -> Result<std::string> {
                               return code_reply(OV_TRY(reset_lock_with_recovery_code(c, code, next, unix_now())));
                             },
                             kUnguarded));
}

}  // namespace

void register_app_lock_commands(CommandRegistry& r) {
  r.add("get_lock_status", &get_lock_status);
  r.add("lock_app", &lock_app);
  r.add("unlock_app", &unlock_app);
  r.add("enable_app_lock", &enable_app_lock);
  r.add("change_app_lock_password", &change_app_lock_password);
  r.add("disable_app_lock", &disable_app_lock);
  r.add("reset_app_lock", &reset_app_lock);
}

}  // namespace ov
