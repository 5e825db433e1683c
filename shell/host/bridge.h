// The command bridge between the page's script message channel and the
// dispatcher: the grant check, the call, and the reply handed back to the
// GTK main loop whichever thread answered it. Calls that come while start-up
// still runs, or while the application closes, wait in their order until it
// has finished, or until the close is called off.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/dispatch/dispatcher.h"
#include "shell/permissions.h"
#include "shell/state.h"

namespace ov::host {

struct BridgeTarget {
  Dispatcher* dispatcher = nullptr;
  const PermissionTable* permissions = nullptr;
  std::string window_label;  // the label of the window whose page calls
  AppState* state = nullptr;  // null while start-up runs
  // Granted calls that came before start-up finished or while the
  // application closes, in their order; each hands its call to the dispatcher.
  std::vector<std::move_only_function<void()>> held;
  // The application is closing: no call reaches the dispatcher meanwhile.
  bool closed = false;
  // Told of the page's first call as it comes, whatever becomes of it (the
  // self-test holds start-up until then).
  std::function<void()> first_call;
};

// Registers the channel on `manager` and answers its messages. `target`
// must outlive the manager.
void connect_bridge(WebKitUserContentManager* manager, BridgeTarget* target);

// Start-up has registered `state`: the held calls go to the dispatcher in
// the order they came, and later ones go at once. On the GTK main loop.
void open_bridge(BridgeTarget& target, AppState& state);

// The application is closing: later calls are held, so that nothing new is
// started while the shut-down waits for the work under way; a close carried
// through leaves them unanswered with the page. On the GTK main loop.
void close_bridge(BridgeTarget& target);

// The close was called off: the held calls go to the dispatcher in the order
// they came (once start-up has finished), and later ones go at once. On the
// GTK main loop.
void reopen_bridge(BridgeTarget& target);

// The envelope the page's bridge script settles with.
std::string reply_envelope(bool ok, const std::string& json);

}  // namespace ov::host
