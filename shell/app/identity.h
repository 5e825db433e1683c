// The application's fixed identity: product and package names, version and
// the reverse-domain identifier that names the data folder.
#pragma once

#include <string_view>

#include "services/ledger/workspace.h"  // kProductName, kAppIdentifier

namespace ov {

inline constexpr std::string_view kPackageName = "orvanta";
inline constexpr std::string_view kAppVersionText = "1.0.0";

}  // namespace ov
