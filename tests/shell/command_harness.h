// Runs commands in-process through the real dispatcher and command frame on
// a fresh migrated database, answering each call with its JSON text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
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

  Reply call(std::string name, const std::string& args_json) {
    auto reply = std::make_shared<Reply>();
    CommandCall call;
    call.name = std::move(name);
    auto args = json::parse(args_json);
    EXPECT_TRUE(args.has_value()) << args_json;
    call.args = std::move(*args);
    call.state = state_.get();
    call.reply = ReplyChannel([reply](bool ok, std::string json) {
      reply->answered = true;
      reply->ok = ok;
      reply->json = std::move(json);
    });
    bool known = dispatcher_->dispatch(std::move(call));
    pool_.drain();
    EXPECT_TRUE(known);
    return *reply;
  }

 private:
  TempDir dir_;
  TaskPool pool_;
  std::unique_ptr<AppState> state_;
  CommandRegistry registry_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace ov::testing
