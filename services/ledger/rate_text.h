// Rates and percentages as the user types them and as the ledger shows them:
// exchange rates and VAT percents read into millionths, millionths written back.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/money.h"

namespace ov {

// A rate typed in Turkish notation with up to six decimals, in millionths.
// Unreadable text and values of 0 or below are all invalid_exchange_rate.
Result<Micro> parse_exchange_rate(std::string_view text);

// Six decimals with the trailing fraction zeros, and then a bare comma,
// removed: 32,500000 becomes 32,5 and 45,000000 becomes 45.
std::string micro_text(Micro value);

// The percent of a rate with at most two decimals, trailing zeros trimmed:
// 200,000 millionths give 20 and 82,500 give 8,25.
Result<std::string> rate_percent_text(Micro rate_micro);

// A VAT percent typed with up to two decimals, 0,01 to 100, in millionths;
// anything else is invalid_tax_rate.
Result<Micro> parse_vat_percent(std::string_view text);

}  // namespace ov
