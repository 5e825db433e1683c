// Fuzzes the amount reader: the first byte picks the minor digits, the rest is
// the typed text. Whatever it reads must be written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/amount_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Beyond six digits no currency exists, but the reader must still not misbehave.
  const auto digits = static_cast<ov::MinorDigits>(data[0] % 24);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto parsed = ov::parse_amount(text, digits);
  if (!parsed) {
    const ov::AppError& e = parsed.error();
    check(e.kind == ov::ErrorKind::Validation && e.params.empty());
    check(e.code == "invalid_amount" || e.code == "too_many_decimals" || e.code == "amount_overflow");
    return 0;
  }

  const std::string written = ov::format_amount(parsed->minor, digits);
  for (char c : written) check((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-');
  const auto again = ov::parse_amount(written, digits);
  if (parsed->minor == std::numeric_limits<ov::Amount>::min()) {
    // Its magnitude does not fit a 64-bit integer part.
    check(!again && again.error() == ov::AppError::amount_overflow());
    return 0;
  }
  check(again.has_value() && again->minor == parsed->minor);
  std::size_t dots = 0;
  for (char c : written) dots += c == '.';
  check(again->ambiguous == (digits == 0 && dots == 1));
  return 0;
}
