// The folded copy of names and descriptions that searches compare against:
// lower case, Turkish letters as ASCII, blanks collapsed.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// "İSTANBUL  Ağaç " -> "istanbul agac". Malformed UTF-8 comes out as U+FFFD,
// so the result is always valid text to store.
std::string fold_search_text(std::string_view text);

// "%" + the folded text with '%', '_' and '\' escaped by '\' + "%", for a
// LIKE whose ESCAPE is the backslash.
std::string like_pattern(std::string_view text);

}  // namespace ov
