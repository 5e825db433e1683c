// The rules every user-given name shares: trimmed, 1 to 60 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace ov {

inline constexpr std::size_t kMaxNameChars = 60;

// Unicode scalar values in the text; a malformed byte counts as one.
std::size_t char_count(std::string_view text);

// The name trimmed of white space at both ends; name_required when nothing
// remains, name_too_long beyond `max_chars` characters (both Validation).
Result<std::string> checked_name(std::string_view text, std::size_t max_chars = kMaxNameChars);

}  // namespace ov
