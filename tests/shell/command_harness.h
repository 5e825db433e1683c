// Runs commands in-process through the real dispatcher and command frame on
// a fresh migrated database, answering each call with its JSON text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/db.h"
#include "storage/json/value.h"
#include "storage/migrations.h"
#include "support/temp_dir.h"

namespace ov::testing {

struct Reply {
  bool ok = false;
  bool answered = false;
  std::string json;

  // The error reply's code, or "" when the call succeeded or was refused as text.
  std::string code() const {
    auto v = json::parse(json);
    if (ok || !v || !v->is_object() || !v->find("code")) return "";
    return v->find("code")->as_string();
  }
  bool refused_as_text() const {
    auto v = json::parse(json);
    return !ok && v && v->is_string();
  }
};

// A call's answer as it comes from whichever thread gives it.
class PendingCall {
 public:
  void answer(bool ok, std::string json) {
    std::lock_guard lock(mutex_);
    reply_ = Reply{ok, true, std::move(json)};
    answered_.notify_all();
  }
  // The answer, or an unanswered Reply once `limit` has passed.
  Reply wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, limit, [&] { return reply_.answered; });
    return reply_;
  }
  Reply reply() {
    std::lock_guard lock(mutex_);
    return reply_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  Reply reply_;
};

class CommandHarness {
 public:
  CommandHarness() : pool_(2) {
    DatabaseSlot slot;
    auto c = open_database(dir_ / "orvanta.db");
    EXPECT_TRUE(c.has_value());
    EXPECT_TRUE(run_migrations(*c).has_value());
    slot.connection = std::move(*c);
    state_ = std::make_unique<AppState>(dir_.path(), std::move(slot));
    register_all_commands(registry_);
    dispatcher_ = std::make_unique<Dispatcher>(registry_, pool_);
  }

  // The open connection, for arranging rows and checking what was stored.
  Connection& db() { return *state_->database.lock().slot().connection; }
  AppState& state() { return *state_; }

  // Dispatches the call and returns without waiting for its answer.
  std::shared_ptr<PendingCall> start(std::string name, const std::string& args_json) {
    auto pending = std::make_shared<PendingCall>();
    CommandCall call;
    call.name = std::move(name);
    auto args = json::parse(args_json);
    EXPECT_TRUE(args.has_value()) << args_json;
    call.args = std::move(*args);
    call.state = state_.get();
    call.reply = ReplyChannel([pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); });
    EXPECT_TRUE(dispatcher_->dispatch(std::move(call)));
    return pending;
  }

  // Dispatches the call and waits until every lane is idle again.
  Reply call(std::string name, const std::string& args_json) {
    auto pending = start(std::move(name), args_json);
    dispatcher_->drain();
    return pending->reply();
  }

  void drain() { dispatcher_->drain(); }

 private:
  TempDir dir_;
  TaskPool pool_;
  std::unique_ptr<AppState> state_;
  CommandRegistry registry_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace ov::testing
