// UTF-8 well-formedness, for stored text and for paths handed to SQLite.
#pragma once

#include <string_view>

namespace ov {

// True for well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace ov
