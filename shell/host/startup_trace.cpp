// Start-up tracing for the window benchmark.
#include "shell/host/startup_trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ov::host {
namespace {

constexpr const char* kShownChannel = "orvantaBench";

// Reports once the selector matches and two frames have gone by, so the
// element has been painted rather than merely inserted.
constexpr std::string_view kShownScript = R"js((function () {
  "use strict";
  const channel = window.webkit.messageHandlers.orvantaBench;
  const selector = %SELECTOR%;
  let done = false;
  const check = function () {
    if (done || !document.querySelector(selector)) return;
    done = true;
    observer.disconnect();
    requestAnimationFrame(function () { requestAnimationFrame(function () { channel.postMessage("shown"); }); });
  };
  const observer = new MutationObserver(check);
  observer.observe(document, { subtree: true, childList: true, characterData: true });
})();
)js";

std::string_view trace_mode() {
  const char* v = std::getenv("ORVANTA_BENCH_TRACE");
  return v && std::string_view(v) != "0" ? std::string_view(v) : std::string_view();
}

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Called from WebKit's signal handlers and the bridge: a line that cannot be
// made (no memory) is left out rather than thrown into them.
void print(std::string_view event, std::string_view name, std::string_view tail) noexcept {
  try {
    const std::string line =
        "BENCH " + std::string(event) + " " + std::string(name.empty() ? "-" : name) + " " + std::string(tail) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  } catch (...) {
  }
}

void print_now(std::string_view event, std::string_view name) noexcept {
  char ns[24];
  std::snprintf(ns, sizeof ns, "%lld", static_cast<long long>(monotonic_ns()));
  print(event, name, ns);
}

std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool startup_trace_enabled() {
  static const bool enabled = !trace_mode().empty();
  return enabled;
}

void trace_mark(std::string_view what) {
  if (startup_trace_enabled()) print_now("mark", what);
}

void trace_call(std::string_view name) {
  if (startup_trace_enabled()) print_now("call", name);
}

void trace_reply(std::string_view name, std::string_view envelope) {
  if (!startup_trace_enabled()) return;
  print_now("reply", name);
  static const bool record = trace_mode() == "record";
  if (record) print("envelope", name, envelope);
}

void install_shown_probe(WebKitUserContentManager* manager) {
  if (!startup_trace_enabled()) return;
  const char* selector = std::getenv("ORVANTA_BENCH_SHOWN");
  std::string source(kShownScript);
  source.replace(source.find("%SELECTOR%"), 10, js_string(selector && *selector ? selector : "h1"));
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(manager, kShownChannel);
  const std::string signal = std::string("script-message-received::") + kShownChannel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     print_now("shown", "-");
                   }),
                   nullptr);
}

}  // namespace ov::host
