// One call from the page as the shell hands it to the dispatcher: name,
// arguments, calling window and the reply channel that answers it once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "storage/json/value.h"

namespace ov {

struct AppState;

// Answers a call exactly once: resolve with the reply's JSON text, or reject
// with the JSON text of a value (a CommandErrorReply object or a plain string).
// A transport's sink hands an answer over without allocating: an ok answer
// most often follows a write that has just committed, which no shortage of
// memory may turn into an error or leave unanswered.
class ReplyChannel {
 public:
  using Sink = std::move_only_function<void(bool ok, std::string json)>;
  ReplyChannel() = default;
  explicit ReplyChannel(Sink sink) : sink_(std::move(sink)) {}
  ReplyChannel(ReplyChannel&&) = default;
  ReplyChannel& operator=(ReplyChannel&&) = default;

  void resolve(std::string json_text) { send(true, std::move(json_text)); }
  void reject(std::string json_value) { send(false, std::move(json_value)); }
  bool answered() const { return !sink_; }

 private:
  void send(bool ok, std::string json) {
    if (!sink_) return;
    Sink s = std::move(sink_);
    sink_ = nullptr;
    s(ok, std::move(json));
  }
  Sink sink_;
};

struct CommandCall {
  std::string name;
  json::Value args = json::Value::object();
  std::string window = "main";
  AppState* state = nullptr;  // the application handle's state; null before start-up registered it
  ReplyChannel reply;

  using Continuation = std::move_only_function<void(CommandCall&)>;
  // For a command that starts on the dispatching thread: the rest of its
  // work, which the dispatcher runs in a task of the pool with this call.
  void continue_in_pool(Continuation rest) { continuation = std::make_unique<Continuation>(std::move(rest)); }
  // Behind a pointer, as the function type names this class before it is complete.
  std::unique_ptr<Continuation> continuation;
};

}  // namespace ov
