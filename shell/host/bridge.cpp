// Bridge messages: {name, args} in as JSON text, one envelope out.
#include "shell/host/bridge.h"

#include <atomic>
#include <memory>
#include <mutex>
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

class PendingReply;

// Answers on their way from other threads to the main loop. Handing one over
// needs no memory, as it is most often the answer to a write that has just
// committed: the answer waits in its own call's PendingReply, linked into a
// list, and a source made with the bridge wakes the main loop for the list.
// There the envelope is made; when memory for it is short, it is tried again
// a moment later, so an answer once given always reaches the page.
class Mailbox {
 public:
  Mailbox() : source_(g_source_new(&funcs_, sizeof(GSource))) {
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    g_source_attach(source_, g_main_context_default());
  }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // From any thread; allocates nothing.
  void post(const std::shared_ptr<PendingReply>& reply) noexcept;

 private:
  static gboolean dispatch(GSource*, GSourceFunc, gpointer) noexcept;
  // The first one taken, or null.
  PendingReply* take() noexcept;

  GSourceFuncs funcs_ = {nullptr, nullptr, &Mailbox::dispatch, nullptr, nullptr, nullptr};

  std::mutex mutex_;
  PendingReply* first_ = nullptr;
  PendingReply* last_ = nullptr;
  GSource* source_;  // lives as long as the process
};

// Made on the main loop when the bridge is connected, before any call.
Mailbox& mailbox() {
  static Mailbox box;
  return box;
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

  // The first answer wins; later ones are dropped. Giving one allocates
  // nothing: it goes to the page from the main loop, through the mailbox
  // when another thread gives it.
  static void send(const std::shared_ptr<PendingReply>& self, bool ok, std::string json) noexcept {
    if (self->answered_.exchange(true)) return;
    self->ok_ = ok;
    self->json_ = std::move(json);
    if (!g_main_context_is_owner(g_main_context_default()) || !self->deliver()) mailbox().post(self);
  }

  // On the main loop: settles the promise with the answer's envelope; false
  // when there is no memory for the envelope yet.
  bool deliver() noexcept {
    try {
      const std::string text = reply_envelope(ok_, json_);
      settle(reply_, context_, text);
      trace_reply(name_, text);
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  friend class Mailbox;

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
  bool ok_ = false;
  std::string json_;
  // While it waits in the mailbox: the list's link and the reference it holds.
  PendingReply* next_ = nullptr;
  std::shared_ptr<PendingReply> queued_;
};

void Mailbox::post(const std::shared_ptr<PendingReply>& reply) noexcept {
  {
    std::lock_guard lock(mutex_);
    reply->queued_ = reply;
    reply->next_ = nullptr;
    (last_ ? last_->next_ : first_) = reply.get();
    last_ = reply.get();
  }
  g_source_set_ready_time(source_, 0);
}

PendingReply* Mailbox::take() noexcept {
  std::lock_guard lock(mutex_);
  PendingReply* first = first_;
  if (first) {
    first_ = first->next_;
    if (!first_) last_ = nullptr;
  }
  return first;
}

gboolean Mailbox::dispatch(GSource* source, GSourceFunc, gpointer) noexcept {
  Mailbox& box = mailbox();
  g_source_set_ready_time(source, -1);
  while (PendingReply* reply = box.take()) {
    if (reply->deliver()) {
      std::shared_ptr<PendingReply> delivered = std::move(reply->queued_);
      continue;
    }
    // Memory is short: this answer goes back first in line, and the line
    // waits a moment.
    {
      std::lock_guard lock(box.mutex_);
      reply->next_ = box.first_;
      box.first_ = reply;
      if (!box.last_) box.last_ = reply;
    }
    constexpr gint64 kRetryMicroseconds = 50'000;
    g_source_set_ready_time(source, g_get_monotonic_time() + kRetryMicroseconds);
    break;
  }
  return G_SOURCE_CONTINUE;
}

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
  (void)mailbox();
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), target);
}

}  // namespace ov::host
