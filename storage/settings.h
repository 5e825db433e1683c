// The application settings store: text values under dotted text keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

// The stored value, or nullopt when the key was never written.
Result<std::optional<std::string>> get_setting(Connection& connection, std::string_view key);
// Inserts the key or replaces its value.
Status set_setting(Connection& connection, std::string_view key, std::string_view value);
// Removes the key; an absent key is success.
Status delete_setting(Connection& connection, std::string_view key);

}  // namespace ov
