// The self-test script and its reporting.
#include "shell/host/selftest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/host/native_probe.h"
#include "storage/json/writer.h"

namespace ov::host {
namespace {

// Waits (bounded) for the front end to render, then gathers what the checks
// need; every bridge call is reported as {ok: value} or {error: value}.
constexpr const char* kScript = R"js(
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const root = () => document.getElementById("root");
for (let i = 0; i < 1200 && !(root() && root().firstChild); i++) await wait(50);
// The gates settle after their first replies; the screen's heading follows.
for (let i = 0; i < 600 && !document.querySelector("h1"); i++) await wait(50);
const call = async (name, args) => {
  try { return { ok: await window.__ORVANTA_BRIDGE__.invoke(name, args) }; }
  catch (e) { return { error: e }; }
};
const out = {
  title: document.title,
  heading: document.querySelector("h1")?.textContent ?? null,
  rendered: !!(root() && root().firstChild),
  bridge: typeof window.__ORVANTA_BRIDGE__,
  frozen: Object.isFrozen(Object.prototype),
  size: [window.innerWidth, window.innerHeight],
  filter: filter === "in force",
};
try { Object.prototype.selftestProbe = 1; } catch (e) {}
out.prototypeUnchanged = !("selftestProbe" in {});
try { await fetch("orvanta://app/index.html"); out.fetchOwnOrigin = "allowed"; }
catch (e) { out.fetchOwnOrigin = "blocked"; }
out.appInfo = await call("get_app_info", {});
out.workspace = await call("get_workspace", {});
// An asynchronous command answers from a worker thread of the task pool.
out.asyncCall = await call("delete_book", {});
out.kebabName = await call("get-app-info", {});
out.unknownName = await call("no_such_command", {});
out.storedMark = localStorage.getItem("ov.selftest.mark");
if (mark) localStorage.setItem("ov.selftest.mark", mark);
out.alert = typeof alert("x");
return JSON.stringify(out);
)js";

constexpr guint kTimeoutSeconds = 150;
constexpr guint kScriptTimeoutSeconds = 300;

std::string failure(std::string_view what, std::string_view detail) {
  std::string out = "{\"error\":";
  json::append_quoted(out, what);
  out += ",\"detail\":";
  json::append_quoted(out, detail);
  return out + "}";
}

// Writes without building a line: it runs in WebKit's callbacks, which nothing may unwind into.
void print_line(const char* text) noexcept {
  std::fputs("SELFTEST ", stdout);
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

struct Run {
  Selftest* test;
  std::function<void()> quit;
  bool done = false;
};

void finish(Run* run, const std::string& line, int code) {
  if (run->done) return;
  run->done = true;
  print_line(line.c_str());
  run->test->exit_code = code;
  if (!run->test->hold || code != 0) run->quit();
}

}  // namespace

Selftest selftest_from_environment() {
  Selftest t;
  const char* mode = std::getenv("ORVANTA_SELFTEST");
  if (!mode || !*mode) return t;
  t.active = true;
  t.hold = std::string(mode) == "hold";
  if (const char* delay = std::getenv("ORVANTA_SELFTEST_STARTUP_DELAY_MS"); delay && *delay) {
    t.startup_delay = std::chrono::milliseconds(std::clamp(std::atol(delay), 0L, 60'000L));
  }
  if (const char* hold = std::getenv("ORVANTA_SELFTEST_HOLD_CLOSE"); hold && *hold) t.hold_close = true;
  if (const char* path = std::getenv("ORVANTA_SELFTEST_SCRIPT"); path && *path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    t.script = text.str();
    if (t.script.empty()) t.script = "throw new Error('empty or unreadable self-test script');";
  }
  return t;
}

void start_selftest(Selftest& test, MainWindow& window, std::function<void()> quit) {
  if (!test.active) return;
  probe_native_parts_from_environment();
  auto* run = new Run{&test, std::move(quit)};  // lives until the process ends
  g_timeout_add_seconds(test.script.empty() ? kTimeoutSeconds : kScriptTimeoutSeconds, [](gpointer data) -> gboolean {
    auto* r = static_cast<Run*>(data);
    try {
      finish(r, "{\"error\":\"timeout\"}", 3);
    } catch (...) {
      r->test->exit_code = 3;
      r->quit();
    }
    return G_SOURCE_REMOVE;
  }, run);
  WebKitWebView* view = window.web_view();
  MainWindow* shown = &window;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "orvantaSelftest");
  g_signal_connect(content, "script-message-received::orvantaSelftest",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                     char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                     print_line(text ? text : "");
                     g_free(text);
                   }),
                   nullptr);
  window.on_loaded([run, view, shown](bool ok, const std::string& error) {
    if (!ok) {
      finish(run, failure("load failed", error), 3);
      return;
    }
    const char* mark = std::getenv("ORVANTA_SELFTEST_MARK");
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "mark", "s", mark ? mark : "");
    g_variant_dict_insert(&args, "filter", "s", shown->filter_installed() ? "in force" : "missing");
    webkit_web_view_call_async_javascript_function(
        view, run->test->script.empty() ? kScript : run->test->script.c_str(), -1, g_variant_dict_end(&args), nullptr,
        nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Run*>(data);
          GError* failed = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &failed);
          char* text = value ? jsc_value_to_string(value) : nullptr;
          if (value) g_object_unref(value);
          // Nothing may unwind into WebKit: a line that cannot be made fails the test.
          try {
            if (!value) {
              std::string detail = failed ? failed->message : "no value";
              g_clear_error(&failed);
              finish(r, failure("script failed", detail), 3);
            } else {
              finish(r, text ? text : "null", 0);
            }
          } catch (...) {
            g_clear_error(&failed);
            r->done = true;
            r->test->exit_code = 3;
            r->quit();
          }
          g_free(text);
        },
        run);
  });
}

void selftest_focus_seen(const Selftest& test) {
  if (test.active) print_line("focus");
}

void selftest_closing_held(const Selftest& test) {
  if (test.active && test.hold_close) print_line("closing");
}

}  // namespace ov::host
