// The scripts the host puts into every page before the front end's own run:
// the command bridge, the inert alert and confirm, and the frozen prototype.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace ov::host {

// Adds `source` to every frame of the pages of `manager`, before their own scripts.
inline void add_page_script(WebKitUserContentManager* manager, std::string_view source) {
  const std::string text(source);
  WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The script message channel the bridge posts to.
inline constexpr std::string_view kBridgeChannel = "orvanta";

// window.__ORVANTA_BRIDGE__.invoke(name, args) posts {name, args} as JSON text
// and settles with the host's envelope: {"ok":true,"value":…} resolves with
// the value, {"ok":false,"error":…} rejects with the error reply object or
// the plain text; inFlight() counts the calls not yet settled (the window's
// self-test scripts wait for none). The channel is captured here, before any
// page script can replace it.
inline constexpr std::string_view kBridgeScript = R"js((function () {
  "use strict";
  const channel = window.webkit.messageHandlers.orvanta;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  let inFlight = 0;
  const bridge = Object.freeze({
    invoke(name, args) {
      let message;
      try {
        message = stringify({ name: String(name), args: args === undefined ? null : args });
      } catch (e) {
        return Promise.reject(String(e));
      }
      inFlight += 1;
      return post(message).then(function (reply) {
        inFlight -= 1;
        const envelope = parse(reply);
        if (envelope.ok) return envelope.value;
        throw envelope.error;
      }, function (failure) {
        inFlight -= 1;
        throw failure;
      });
    },
    inFlight() {
      return inFlight;
    },
  });
  Object.defineProperty(window, "__ORVANTA_BRIDGE__", { value: bridge, writable: false, configurable: false });
})();
)js";

// The page has no message dialog: alert shows nothing and confirm's promise
// is refused, as a call of an ungranted command would be.
inline constexpr std::string_view kDialogScript = R"js((function () {
  "use strict";
  const refusal = "Command message not allowed by ACL";
  window.alert = function () {};
  window.confirm = function () { return Promise.reject(refusal); };
})();
)js";

// Runs last, so that the scripts above may still define what they need.
inline constexpr std::string_view kFreezePrototypeScript = R"js(Object.freeze(Object.prototype);
)js";

}  // namespace ov::host
