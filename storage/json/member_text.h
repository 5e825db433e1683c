// One top-level member of a JSON object read as the text it stands in,
// without parsing the object and without allocating: what is left to read a
// call's identifier by when memory ran out while the call was parsed.
#pragma once

#include <optional>
#include <string_view>

namespace ov::json {

// The text of the top-level member `key` of the JSON object that `text`
// holds, as it stands there, when that member holds a string, a number, true,
// false or null. Nothing when the member is absent, holds an array or an
// object, or the text is not such an object as far as that member. Keys are
// compared as written, escapes and all.
std::optional<std::string_view> scalar_member_text(std::string_view text, std::string_view key) noexcept;

}  // namespace ov::json
