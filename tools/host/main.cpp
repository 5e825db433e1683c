// orvanta-host: the application's start-up and command dispatch without a
// window. Reads one JSON call per line on standard input and writes one JSON
// answer per line on standard output, in the order the calls finish. The
// reader stands for the window's main loop: synchronous commands that need
// the database finish in the order they came, on the command thread; those
// that need none, such as get_progress, answer at once; asynchronous ones
// when their task ends:
//   in:  {"id": 1, "cmd": "get_workspace", "args": {...}, "window": "main"}
// ("window" is optional and defaults to "main"; only "main" holds the grants)
//   out: {"id": 1, "ok": <reply>}  or  {"id": 1, "error": <error reply or text>}
// At the end of input it runs the shut-down and exits 0.
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log.h"
#include "shell/app/identity.h"
#include "shell/app/startup.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/logging/daily_log.h"
#include "shell/permissions.h"
#include "storage/json/member_text.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace {

std::mutex out_mutex;

// Writes the line piece by piece: answering must not need memory, since an
// answer is most needed when memory ran out.
void write_line(std::string_view id_json, bool ok, std::string_view payload) {
  std::lock_guard lock(out_mutex);
  std::cout << "{\"id\":" << id_json << (ok ? ",\"ok\":" : ",\"error\":") << payload << "}\n" << std::flush;
}

std::string as_json_string(std::string_view text) {
  std::string out;
  ov::json::append_quoted(out, text);
  return out;
}

// One call's answer line, written once. A call dropped without an answer (a
// fault took even its reply) still gets one, as the window's bridge settles
// such a call: the text is made while the call is read.
class HostReply {
 public:
  HostReply(std::string id_json, std::string_view name)
      : id_(std::move(id_json)), unanswered_(as_json_string("Command " + std::string(name) + " not answered")) {}
  HostReply(const HostReply&) = delete;
  HostReply& operator=(const HostReply&) = delete;
  ~HostReply() { send(false, unanswered_); }

  void send(bool ok, std::string_view payload) {
    if (!answered_.exchange(true)) write_line(id_, ok, payload);
  }

 private:
  std::string id_;
  std::string unanswered_;
  std::atomic<bool> answered_{false};
};

// The call's "id" as its line holds it, found without allocating, so that a
// call that could not be read is still answered under its own id.
std::string_view id_in(std::string_view line) {
  return ov::json::scalar_member_text(line, "id").value_or("null");
}

// Reads one call and hands it to the dispatcher; every call it reads gets
// exactly one line.
void handle_line(const std::string& line, ov::AppState& state, ov::Dispatcher& dispatcher,
                 std::shared_ptr<HostReply>& reply) {
  auto parsed = ov::json::parse(line);
  if (!parsed || !parsed->is_object()) {
    write_line(id_in(line), false, as_json_string(parsed ? "expected a JSON object" : parsed.error()));
    return;
  }
  const ov::json::Value* id = parsed->find("id");
  const ov::json::Value* cmd = parsed->find("cmd");
  reply = std::make_shared<HostReply>(id ? ov::json::write(*id) : "null",
                                      cmd && cmd->is_string() ? cmd->as_string() : std::string());
  if (!cmd || !cmd->is_string()) return reply->send(false, as_json_string("missing \"cmd\""));
  ov::CommandCall call;
  call.name = cmd->as_string();
  if (const ov::json::Value* args = parsed->find("args"); args && !args->is_null()) call.args = *args;
  if (const ov::json::Value* w = parsed->find("window"); w && w->is_string()) call.window = w->as_string();
  // The same grant check as the window's bridge: a refused call reaches no command.
  if (!ov::PermissionTable::instance().allows(call.name, call.window))
    return reply->send(false, as_json_string(ov::acl_refusal(call.name)));
  call.state = &state;
  call.reply = ov::ReplyChannel([reply](bool ok, std::string json) { reply->send(ok, json); });
  std::string name = call.name;
  if (!dispatcher.dispatch(std::move(call))) reply->send(false, as_json_string("Command " + name + " not found"));
}

int run() {
  std::ios::sync_with_stdio(false);
  // Answers are written from the command thread and the pool under
  // out_mutex; a reader that flushed the output before each read would touch
  // the same buffer unguarded (lines came out twice).
  std::cin.tie(nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  ov::StartupOptions options;
  options.version = std::string(ov::kAppVersionText);
  options.start_logging = [](const std::filesystem::path& logs) { return ov::start_logging(logs); };
  auto started = ov::setup_application(options);
  if (!started) {
    std::cerr << "Orvanta başlatılamadı: " << started.error().one_line() << "\n";
    return 1;
  }
  ov::AppState& state = *started->state;

  ov::CommandRegistry registry;
  ov::register_all_commands(registry);
  ov::TaskPool pool(4);
  ov::Dispatcher dispatcher(registry, pool);

  std::string line;
  // Calls are short; room for them up front keeps a read from needing memory.
  line.reserve(1 << 20);
  for (;;) {
    if (!std::getline(std::cin, line)) {
      if (std::cin.eof() || !std::cin.bad()) break;
      // Memory ran out while a long call was read: the rest of its line reads
      // as a call of its own, and is refused as no JSON.
      std::cin.clear();
      continue;
    }
    if (line.empty()) continue;
    std::shared_ptr<HostReply> reply;
    try {
      handle_line(line, state, dispatcher, reply);
    } catch (...) {
      // A fault while the call was read: answered by its reply's fallback
      // when the call got that far, else here.
      if (!reply) write_line(id_in(line), false, "\"the call could not be read\"");
    }
  }

  // Calls still queued on the command thread or the pool finish on the open
  // database before the shut-down closes it.
  dispatcher.drain();
  ov::shut_down(*started);
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (...) {
    std::cerr << "Orvanta başlatılamadı: " << ov::current_exception_text() << "\n";
    return 1;
  }
}
