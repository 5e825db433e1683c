// Amounts as the user types them (Turkish, or any notation that can be told
// apart) and as the system writes them back (1.234,56).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/error.h"

namespace ov {

struct ParsedAmount {
  Amount minor = 0;
  // A lone dot followed by exactly three digits was taken for thousands.
  bool ambiguous = false;

  bool operator==(const ParsedAmount&) const = default;
};

// Reads one number or a short sum or difference of numbers (120+35,50-10),
// ignoring blanks, the lira sign and a final "TL"/"tl". Fails with
// invalid_amount, too_many_decimals or amount_overflow (all Validation).
Result<ParsedAmount> parse_amount(std::string_view text, MinorDigits minor_digits);

// "-1.234,56": dots between thousands, a comma before exactly `minor_digits`
// decimals, a minus for negatives, nothing else.
std::string format_amount(Amount amount, MinorDigits minor_digits);

// Drops trailing zeros after the first comma, and the comma when nothing
// remains after it (12,500 -> 12,5; 3,000 -> 3; 1.000 stays).
std::string trim_decimal_zeros(std::string_view text);

// Trims White_Space at both ends; absent or blank text gives nothing.
std::optional<std::string> non_empty_trimmed(const std::optional<std::string>& text);

}  // namespace ov
