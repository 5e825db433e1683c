// Test tooling of the window host, off unless ORVANTA_SELFTEST is set: once
// the entry page has loaded, a script checks the page and calls commands
// through the real bridge, the answers go to standard output as one line
// "SELFTEST {...}", and the application quits (mode "hold" keeps it running
// and reports each request of a second start as "SELFTEST focus").
// ORVANTA_SELFTEST_SCRIPT names a file whose text runs instead, as the body of
// an async function; it may report along the way with
// window.webkit.messageHandlers.orvantaSelftest.postMessage(text), each
// message a line "SELFTEST <text>", and its result is the last line.
// ORVANTA_SELFTEST_NATIVE reports what the native parts show (native_probe.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "shell/host/window.h"

namespace ov::host {

struct Selftest {
  bool active = false;
  bool hold = false;
  int exit_code = 0;  // non-zero when the page did not load or did not answer in time
  std::string script;  // the script of ORVANTA_SELFTEST_SCRIPT, or empty for the built-in one
  // ORVANTA_SELFTEST_STARTUP_DELAY_MS: start-up first waits for the page's
  // first call, at most this long, so that the page's first calls come while
  // it still runs however long the page takes to load.
  std::chrono::milliseconds startup_delay{0};
  // ORVANTA_SELFTEST_HOLD_CLOSE: once the database is about to close, the
  // close reports "SELFTEST closing" and waits for a second start to be told
  // so, so that the start comes while it closes.
  bool hold_close = false;
};

// Reads ORVANTA_SELFTEST (and ORVANTA_SELFTEST_MARK, the text the script
// stores in local storage after reading the one stored by the run before).
Selftest selftest_from_environment();

// Hooks the checks into `window`; `quit` ends the application by its normal path.
void start_selftest(Selftest& test, MainWindow& window, std::function<void()> quit);

// One line for a second start's request; only in selftest mode.
void selftest_focus_seen(const Selftest& test);
// The line "SELFTEST closing" when the close is held; only in selftest mode.
void selftest_closing_held(const Selftest& test);

}  // namespace ov::host
