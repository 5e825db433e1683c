// Name checks counted in characters rather than bytes, so that Turkish
// letters weigh the same as ASCII ones.
#include "services/ledger/names.h"

#include "core/unicode_text.h"

namespace ov {

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    next_scalar(text, pos);
    ++count;
  }
  return count;
}

Result<std::string> checked_name(std::string_view text, std::size_t max_chars) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return fail(AppError::validation("name_required"));
  if (char_count(trimmed) > max_chars) return fail(AppError::validation("name_too_long"));
  return std::string(trimmed);
}

}  // namespace ov
