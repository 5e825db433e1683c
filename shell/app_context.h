// The fixed description of the application that the window host needs before
// it opens anything: identity, the one window, the page's content security
// policy, the network lockdown, the embedded front end and the permissions.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "shell/assets.h"
#include "shell/permissions.h"

namespace ov {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title;
  int width = 1280, height = 800;
  int min_width = 1024, min_height = 640;
  bool resizable = true;
  bool centered = true;
};

// Directive name to its source list; the order of directives has no meaning.
using CspDirectives = std::map<std::string, std::string>;

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  CspDirectives csp;
  // Freezes Object.prototype before any script of the page runs.
  bool freeze_prototype = true;
  // Every request the web view would send to the network goes here (the
  // discard port of the loopback address), so none leaves the machine.
  std::string blackhole_proxy = "http://127.0.0.1:9";
  EmbeddedAssets assets;
  const PermissionTable* permissions = nullptr;
};

// The custom scheme the page is served from, and its one origin.
inline constexpr std::string_view kAssetScheme = "orvanta";
inline constexpr std::string_view kAssetOrigin = "orvanta://app";

// Cannot fail: everything in it is a constant of the program.
AppContext build_app_context(EmbeddedAssets assets);

// "base-uri 'self'; connect-src 'none'; ..." as sent with every HTML page.
std::string csp_header_value(const CspDirectives& csp);

}  // namespace ov
