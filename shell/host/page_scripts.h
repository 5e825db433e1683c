// The scripts the host puts into every page before the front end's own run:
// the command bridge, the inert alert and confirm, and the frozen prototype.
#pragma once

#include <string_view>

namespace ov::host {

// The script message channel the bridge posts to.
inline constexpr std::string_view kBridgeChannel = "orvanta";

// window.__ORVANTA_BRIDGE__.invoke(name, args) posts {name, args} as JSON text
// and settles with the host's envelope: {"ok":true,"value":…} resolves with
// the value, {"ok":false,"error":…} rejects with the error reply object or
// the plain text. The channel is captured here, before any page script can
// replace it.
inline constexpr std::string_view kBridgeScript = R"js((function () {
  "use strict";
  const channel = window.webkit.messageHandlers.orvanta;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const bridge = Object.freeze({
    invoke(name, args) {
      let message;
      try {
        message = stringify({ name: String(name), args: args === undefined ? null : args });
      } catch (e) {
        return Promise.reject(String(e));
      }
      return post(message).then(function (reply) {
        const envelope = parse(reply);
        if (envelope.ok) return envelope.value;
        throw envelope.error;
      });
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
