// Search-text folding: Turkish letters to their ASCII base, everything else
// to lower case, white space runs to one blank.
#include "core/search_text.h"

#include "core/unicode_text.h"

namespace ov {
namespace {

constexpr char32_t kCombiningDotAbove = U'\u0307';

char32_t fold_character(char32_t c) {
  switch (c) {
    case U'Ç': case U'ç': return U'c';
    case U'Ğ': case U'ğ': return U'g';
    case U'I': case U'i': case U'İ': case U'ı': return U'i';
    case U'Ö': case U'ö': return U'o';
    case U'Ş': case U'ş': return U's';
    case U'Ü': case U'ü': return U'u';
    default: break;
  }
  // Latin-1 letters beyond the Turkish ones keep their accents; only their
  // capitals are lowered. Lower-case Latin-1 and symbols stay as they are.
  return simple_lowercase(c);
}

}  // namespace

std::string fold_search_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_scalar(text, pos);
    if (is_white_space(c)) {
      pending_blank = !out.empty();
      continue;
    }
    // The dot an "i̇" carries after lower-casing "İ" elsewhere; it must not
    // stop "i̇stanbul" from matching "istanbul".
    if (c == kCombiningDotAbove) continue;
    if (pending_blank) {
      out += ' ';
      pending_blank = false;
    }
    append_utf8(out, fold_character(c));
  }
  return out;
}

std::string like_pattern(std::string_view text) {
  std::string out = "%";
  for (char c : fold_search_text(text)) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

}  // namespace ov
