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
#include <csignal>
#include <iostream>
#include <mutex>
#include <string>

#include "shell/app/identity.h"
#include "shell/app/startup.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/logging/daily_log.h"
#include "shell/permissions.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace {

std::mutex out_mutex;

void write_line(const std::string& id_json, bool ok, const std::string& payload) {
  std::string line = "{\"id\":" + id_json + (ok ? ",\"ok\":" : ",\"error\":") + payload + "}\n";
  std::lock_guard lock(out_mutex);
  std::cout << line << std::flush;
}

std::string as_json_string(std::string_view text) {
  std::string out;
  ov::json::append_quoted(out, text);
  return out;
}

}  // namespace

int main() {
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
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    auto parsed = ov::json::parse(line);
    if (!parsed || !parsed->is_object()) {
      write_line("null", false, as_json_string(parsed ? "expected a JSON object" : parsed.error()));
      continue;
    }
    const ov::json::Value* id = parsed->find("id");
    std::string id_json = id ? ov::json::write(*id) : "null";
    const ov::json::Value* cmd = parsed->find("cmd");
    if (!cmd || !cmd->is_string()) {
      write_line(id_json, false, as_json_string("missing \"cmd\""));
      continue;
    }
    ov::CommandCall call;
    call.name = cmd->as_string();
    if (const ov::json::Value* args = parsed->find("args"); args && !args->is_null()) call.args = *args;
    if (const ov::json::Value* w = parsed->find("window"); w && w->is_string()) call.window = w->as_string();
    // The same grant check as the window's bridge: a refused call reaches no command.
    if (!ov::PermissionTable::instance().allows(call.name, call.window)) {
      write_line(id_json, false, as_json_string(ov::acl_refusal(call.name)));
      continue;
    }
    call.state = &state;
    call.reply = ov::ReplyChannel([id_json](bool ok, std::string json) { write_line(id_json, ok, json); });
    std::string name = call.name;
    if (!dispatcher.dispatch(std::move(call))) write_line(id_json, false, as_json_string("Command " + name + " not found"));
  }

  // Calls still queued on the command thread or the pool finish on the open
  // database before the shut-down closes it.
  dispatcher.drain();
  ov::shut_down(*started);
  return 0;
}
