// Amounts read and written with the minor digits of a named currency, looked
// up in the currency table on the caller's connection.
#pragma once

#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/error.h"

namespace ov {

class Connection;

// The code is looked up exactly as given; unknown_currency carries `code`.
Result<MinorDigits> currency_minor_digits(Connection& connection, std::string_view currency_code);

// Typed text in the currency's digits; amount_must_be_positive for 0 or less.
// The currency is checked before the text is looked at.
Result<Amount> parse_positive_amount(Connection& connection, std::string_view currency_code, std::string_view text);
// The same with the currency's digits already known.
Result<Amount> parse_positive_amount(MinorDigits digits, std::string_view text);

Result<std::string> format_amount_for_currency(Connection& connection, std::string_view currency_code, Amount amount);

}  // namespace ov
