// The application context's constants.
#include "shell/app_context.h"

#include "shell/app/identity.h"

namespace ov {

AppContext build_app_context(EmbeddedAssets assets) {
  AppContext ctx{.product_name = std::string(kProductName),
                 .version = std::string(kAppVersionText),
                 .identifier = std::string(kAppIdentifier),
                 .window = {},
                 .csp = {},
                 .assets = assets,
                 .permissions = &PermissionTable::instance()};
  ctx.window.title = ctx.product_name;
  // 'self' is the asset scheme's origin. The command bridge is a script
  // message channel, which no fetch or connection reaches, so the page may
  // connect nowhere at all.
  ctx.csp = {
      {"default-src", "'self'"},        {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"}, {"img-src", "'self' data:"},
      {"font-src", "'self'"},           {"connect-src", "'none'"},
      {"object-src", "'none'"},         {"base-uri", "'self'"},
      {"form-action", "'none'"},        {"frame-ancestors", "'none'"},
  };
  return ctx;
}

std::string csp_header_value(const CspDirectives& csp) {
  std::string out;
  for (const auto& [name, sources] : csp) {
    if (!out.empty()) out += "; ";
    out += name;
    out += ' ';
    out += sources;
  }
  return out;
}

}  // namespace ov
