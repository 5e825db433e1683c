// Test tooling of the window host, off unless ORVANTA_SELFTEST is set: once
// the entry page has loaded, a script checks the page and calls commands
// through the real bridge, the answers go to standard output as one line
// "SELFTEST {...}", and the application quits (mode "hold" keeps it running
// and reports each request of a second start as "SELFTEST focus").
#pragma once

#include <functional>

#include "shell/host/window.h"

namespace ov::host {

struct Selftest {
  bool active = false;
  bool hold = false;
  int exit_code = 0;  // non-zero when the page did not load or did not answer in time
};

// Reads ORVANTA_SELFTEST (and ORVANTA_SELFTEST_MARK, the text the script
// stores in local storage after reading the one stored by the run before).
Selftest selftest_from_environment();

// Hooks the checks into `window`; `quit` ends the application by its normal path.
void start_selftest(Selftest& test, MainWindow& window, std::function<void()> quit);

// One line for a second start's request; only in selftest mode.
void selftest_focus_seen(const Selftest& test);

}  // namespace ov::host
