// Fuzzes search-text folding: the result is well-formed UTF-8 with single
// inner blanks only, folds to itself, and the LIKE pattern wraps it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/search_text.h"
#include "core/unicode_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string folded = ov::fold_search_text(text);

  std::string reencoded;
  char32_t previous = U' ';
  for (std::size_t pos = 0; pos < folded.size();) {
    const char32_t c = ov::next_scalar(folded, pos);
    check(c != U'\u0307');
    check(!ov::is_white_space(c) || (c == U' ' && previous != U' '));
    ov::append_utf8(reencoded, c);
    previous = c;
  }
  check(reencoded == folded);  // stored text must be valid UTF-8
  check(folded.empty() || folded.back() != ' ');
  check(ov::fold_search_text(folded) == folded);

  const std::string pattern = ov::like_pattern(text);
  check(pattern.size() >= 2 && pattern.front() == '%' && pattern.back() == '%');
  return 0;
}
