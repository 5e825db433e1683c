// The currency lookup joined to the pure amount text reader and writer.
#include "storage/repo/currency_amounts.h"

#include "core/amount_text.h"
#include "storage/repo/accounts.h"

namespace ov {

Result<MinorDigits> currency_minor_digits(Connection& connection, std::string_view currency_code) {
  const Currency currency = OV_TRY(load_currency(connection, currency_code));
  return currency.minor_digits;
}

Result<Amount> parse_positive_amount(Connection& connection, std::string_view currency_code, std::string_view text) {
  return parse_positive_amount(OV_TRY(currency_minor_digits(connection, currency_code)), text);
}

Result<Amount> parse_positive_amount(MinorDigits digits, std::string_view text) {
  const ParsedAmount parsed = OV_TRY(parse_amount(text, digits));
  if (parsed.minor <= 0) return fail(AppError::validation("amount_must_be_positive"));
  return parsed.minor;
}

Result<std::string> format_amount_for_currency(Connection& connection, std::string_view currency_code, Amount amount) {
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, currency_code));
  return format_amount(amount, digits);
}

}  // namespace ov
