// Reading and writing exchange rates and VAT percents in millionths.
#include "services/ledger/rate_text.h"

#include "core/amount_text.h"

namespace ov {

Result<Micro> parse_exchange_rate(std::string_view text) {
  const auto parsed = parse_amount(text, 6);
  if (!parsed || parsed->minor <= 0) return fail(AppError::validation("invalid_exchange_rate"));
  return parsed->minor;
}

std::string micro_text(Micro value) { return trim_decimal_zeros(format_amount(value, 6)); }

Result<std::string> rate_percent_text(Micro rate_micro) {
  Micro scaled = 0;
  if (__builtin_mul_overflow(rate_micro, Micro{10'000}, &scaled)) return fail(AppError::amount_overflow());
  return trim_decimal_zeros(format_amount(scaled / kMicroPerUnit, 2));
}

Result<Micro> parse_vat_percent(std::string_view text) {
  // Hundredths of a percent: 1 is 0,01 % and 10,000 is 100 %.
  const auto parsed = parse_amount(text, 2);
  if (!parsed || parsed->minor < 1 || parsed->minor > 10'000) return fail(AppError::validation("invalid_tax_rate"));
  return parsed->minor * 100;
}

}  // namespace ov
