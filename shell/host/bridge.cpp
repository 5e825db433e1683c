// Bridge messages: {name, args} in as JSON text, one envelope out.
#include "shell/host/bridge.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/log.h"
#include "shell/dispatch/frame.h"
#include "shell/host/main_loop.h"
#include "shell/host/page_scripts.h"
#include "shell/host/startup_trace.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace ov::host {
namespace {

// What a call's promise is settled with when not even its own text can be made.
constexpr const char* kUnansweredEnvelope = "{\"ok\":false,\"error\":\"Command not answered\"}";

std::string json_string(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// One call's way back to the page. WebKit objects are touched on the main
// loop only; a call dropped without an answer still settles the promise.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The last holder of a reply may be any thread, most often one that ran
  // out of memory answering it: nothing may leave here, and a promise that
  // cannot be settled with the text is settled with a fixed one.
  ~PendingReply() {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    const bool unanswered = !answered_.load();
    try {
      std::string text;
      if (unanswered) text = reply_envelope(false, json_string("Command " + name_ + " not answered"));
      run_on_main_loop([reply, context, text = std::move(text)] {
        if (!text.empty()) settle(reply, context, text);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    } catch (...) {
      log_contained_fault("orvanta_lib::commands", "komut yanıtı iletilemedi");
      try {
        run_on_main_loop([reply, context, unanswered] {
          if (unanswered) settle(reply, context, kUnansweredEnvelope);
          webkit_script_message_reply_unref(reply);
          g_object_unref(context);
        });
      } catch (...) {
        // Not even the job could be queued: the page's promise and two
        // references stay behind, which is all a full memory costs here.
      }
    }
  }

  const std::string& name() const { return name_; }
  // Set on the main loop before the call is dispatched, so no other thread reads it yet.
  void set_name(std::string name) { name_ = std::move(name); }

  // The first answer wins; later ones are dropped. The answer counts once it
  // is on its way: should building it fail, the call is still unanswered and
  // the destructor settles it.
  static void send(const std::shared_ptr<PendingReply>& self, bool ok, std::string json) {
    if (self->answered_.load()) return;
    auto deliver = [self, text = reply_envelope(ok, json)] {
      settle(self->reply_, self->context_, text);
      trace_reply(self->name_, text);
    };
    if (self->answered_.exchange(true)) return;
    try {
      run_on_main_loop(std::move(deliver));
    } catch (...) {
      self->answered_.store(false);
      throw;
    }
  }

 private:
  static void settle(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    settle(reply, context, text.c_str());
  }
  static void settle(WebKitScriptMessageReply* reply, JSCContext* context, const char* text) {
    JSCValue* value = jsc_value_new_string(context, text);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

// Reads one message and hands it to the dispatcher. Throws nothing but what an
// allocation throws.
void route_message(BridgeTarget* target, JSCValue* value, const std::shared_ptr<PendingReply>& pending) {
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  auto parsed = json::parse(text);
  const json::Value* name = parsed && parsed->is_object() ? parsed->find("name") : nullptr;
  const std::string command = name && name->is_string() ? name->as_string() : std::string();
  trace_call(command);
  if (target->first_call) std::exchange(target->first_call, nullptr)();
  pending->set_name(command);
  if (!name || !name->is_string()) {
    PendingReply::send(pending, false, json_string("invalid bridge message"));
    return;
  }
  // A refused call never reaches a command, takes no lock and changes nothing.
  if (!target->permissions->allows(command, target->window_label)) {
    PendingReply::send(pending, false, json_string(acl_refusal(command)));
    return;
  }
  CommandCall call;
  call.name = command;
  if (const json::Value* args = parsed->find("args"); args && !args->is_null()) call.args = *args;
  call.window = target->window_label;
  call.reply = ReplyChannel([pending](bool ok, std::string json) { PendingReply::send(pending, ok, std::move(json)); });
  auto send = [target, pending, call = std::move(call)]() mutable {
    call.state = target->state;
    if (!target->dispatcher->dispatch(std::move(call)))
      PendingReply::send(pending, false, json_string("Command " + pending->name() + " not found"));
  };
  if (target->state == nullptr || target->closed) {
    target->held.emplace_back(std::move(send));
  } else {
    send();
  }
}

// A signal handler of WebKit's: an exception leaving it would end the process,
// so a fault while the message is read answers the call like a failed command.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  std::shared_ptr<PendingReply> pending;
  try {
    pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    route_message(static_cast<BridgeTarget*>(data), value, pending);
  } catch (...) {
    log_contained_fault("orvanta_lib::commands", "komut iç hatayla bitti", {{"command", pending ? pending->name() : std::string(), true}});
    try {
      if (pending) PendingReply::send(pending, false, error_to_reply(AppError::unexpected("unexpected")));
    } catch (...) {
      // The reply dropped here settles the page's promise as unanswered.
    }
  }
  return TRUE;
}

}  // namespace

std::string reply_envelope(bool ok, const std::string& json) {
  return ok ? "{\"ok\":true,\"value\":" + json + "}" : "{\"ok\":false,\"error\":" + json + "}";
}

namespace {

void send_held(BridgeTarget& target) {
  if (target.state == nullptr || target.closed) return;
  auto held = std::move(target.held);
  target.held.clear();
  for (auto& send : held) send();
}

}  // namespace

void open_bridge(BridgeTarget& target, AppState& state) {
  target.state = &state;
  send_held(target);
}

void close_bridge(BridgeTarget& target) { target.closed = true; }

void reopen_bridge(BridgeTarget& target) {
  target.closed = false;
  send_held(target);
}

void connect_bridge(WebKitUserContentManager* manager, BridgeTarget* target) {
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), target);
}

}  // namespace ov::host
