// The command bridge between the page's script message channel and the
// dispatcher: the grant check, the call, and the reply handed back to the
// GTK main loop whichever thread answered it.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/dispatch/dispatcher.h"
#include "shell/permissions.h"
#include "shell/state.h"

namespace ov::host {

struct BridgeTarget {
  Dispatcher* dispatcher = nullptr;
  const PermissionTable* permissions = nullptr;
  AppState* state = nullptr;
  std::string window_label;  // the label of the window whose page calls
};

// Registers the channel on `manager` and answers its messages. `target`
// must outlive the manager.
void connect_bridge(WebKitUserContentManager* manager, BridgeTarget* target);

// The envelope the page's bridge script settles with.
std::string reply_envelope(bool ok, const std::string& json);

}  // namespace ov::host
