// Amount text: cleaning, splitting into terms, telling the decimal mark from
// grouping separators, and writing amounts back in Turkish notation.
#include "core/amount_text.h"

#include <algorithm>
#include <cstdint>

#include "core/unicode_text.h"

namespace ov {
namespace {

constexpr char32_t kLiraSign = U'\u20BA';
constexpr char32_t kMinusSign = U'\u2212';

struct TermParts {
  std::string integer;
  std::string fraction;
  bool ambiguous = false;
};

// Pieces split by `sep`, the first of one to three digits and every later
// one of exactly three; their digits are appended to `digits`.
bool append_valid_groups(std::string_view part, char sep, std::string& digits) {
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = std::min(part.find(sep, start), part.size());
    const std::size_t length = end - start;
    if (first ? (length < 1 || length > 3) : length != 3) return false;
    digits.append(part.substr(start, length));
    if (end == part.size()) return true;
    start = end + 1;
    first = false;
  }
}

Result<TermParts> split_term(std::string_view term) {
  const auto commas = static_cast<std::size_t>(std::count(term.begin(), term.end(), ','));
  const auto dots = static_cast<std::size_t>(std::count(term.begin(), term.end(), '.'));
  TermParts parts;
  auto grouped_only = [&](char sep) -> Result<TermParts> {
    if (!append_valid_groups(term, sep, parts.integer)) return fail(AppError::invalid_amount());
    return parts;
  };
  auto at_decimal_mark = [&](std::size_t mark) {
    parts.integer = term.substr(0, mark);
    parts.fraction = term.substr(mark + 1);
  };

  if (commas == 0 && dots == 0) {
    parts.integer = term;
  } else if (dots == 0) {
    if (commas >= 2) return grouped_only(',');
    at_decimal_mark(term.find(','));
  } else if (commas == 0) {
    if (dots >= 2) return grouped_only('.');
    const std::size_t dot = term.find('.');
    const std::string_view before = term.substr(0, dot);
    const std::string_view after = term.substr(dot + 1);
    if (after.size() == 3 && !before.empty() && before.size() <= 3 && before != "0") {
      parts.integer = std::string(before) + std::string(after);
      parts.ambiguous = true;
    } else {
      at_decimal_mark(dot);
    }
  } else {
    const std::size_t last_comma = term.rfind(',');
    const std::size_t last_dot = term.rfind('.');
    const char mark = last_comma > last_dot ? ',' : '.';
    const char grouping = mark == ',' ? '.' : ',';
    if ((mark == ',' ? commas : dots) != 1) return fail(AppError::invalid_amount());
    const std::size_t at = std::max(last_comma, last_dot);
    if (!append_valid_groups(term.substr(0, at), grouping, parts.integer)) return fail(AppError::invalid_amount());
    parts.fraction = term.substr(at + 1);
  }
  return parts;
}

// Accumulates decimal digits into a non-negative value, checking every step.
bool accumulate_digits(std::string_view digits, std::int64_t& value) {
  for (char c : digits) {
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) return false;
  }
  return true;
}

bool scale_by_ten(std::int64_t& value, std::size_t times) {
  for (std::size_t i = 0; i < times && value != 0; ++i) {
    if (__builtin_mul_overflow(value, 10, &value)) return false;
  }
  return true;
}

// The magnitude of one term in minor units, with its ambiguity.
Result<ParsedAmount> read_term(std::string_view term, MinorDigits digits) {
  if (term.empty()) return fail(AppError::invalid_amount());
  for (char c : term) {
    if (!((c >= '0' && c <= '9') || c == ',' || c == '.')) return fail(AppError::invalid_amount());
  }
  TermParts parts = OV_TRY(split_term(term));
  if (parts.integer.empty()) {
    if (parts.fraction.empty()) return fail(AppError::invalid_amount());
    parts.integer = "0";
  }
  if (parts.fraction.size() > digits) return fail(AppError::validation("too_many_decimals"));

  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  if (!accumulate_digits(parts.integer, whole) || !scale_by_ten(whole, digits) ||
      !accumulate_digits(parts.fraction, fraction) || !scale_by_ten(fraction, digits - parts.fraction.size()) ||
      __builtin_add_overflow(whole, fraction, &whole))
    return fail(AppError::amount_overflow());
  return ParsedAmount{whole, parts.ambiguous};
}

// Blanks and lira signs go, the minus sign becomes '-'; anything else stays
// (malformed UTF-8 as U+FFFD) for the term check to refuse.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_scalar(text, pos);
    if (is_white_space(c) || c == kLiraSign) continue;
    append_utf8(out, c == kMinusSign ? U'-' : c);
  }
  return out;
}

}  // namespace

Result<ParsedAmount> parse_amount(std::string_view text, MinorDigits minor_digits) {
  const std::string cleaned = clean(text);
  std::string_view rest = cleaned;
  if (rest.ends_with("TL") || rest.ends_with("tl")) rest.remove_suffix(2);
  if (rest.empty()) return fail(AppError::invalid_amount());

  bool negative = false;
  if (rest.front() == '-') {
    negative = true;
    rest.remove_prefix(1);
  }
  ParsedAmount total;
  while (true) {
    const std::size_t end = std::min(rest.find_first_of("+-"), rest.size());
    const ParsedAmount term = OV_TRY(read_term(rest.substr(0, end), minor_digits));
    // A term is never negative, so its negation always fits.
    const Amount signed_term = negative ? -term.minor : term.minor;
    if (__builtin_add_overflow(total.minor, signed_term, &total.minor)) return fail(AppError::amount_overflow());
    total.ambiguous = total.ambiguous || term.ambiguous;
    if (end == rest.size()) return total;
    negative = rest[end] == '-';
    rest.remove_prefix(end + 1);
  }
}

std::string format_amount(Amount amount, MinorDigits minor_digits) {
  // Unsigned magnitude so that the most negative amount is written too.
  const std::uint64_t magnitude = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                             : static_cast<std::uint64_t>(amount);
  std::string digits = std::to_string(magnitude);
  // Working on the digits rather than dividing by 10^d keeps any digit count exact.
  if (digits.size() < std::size_t{minor_digits} + 1)
    digits.insert(0, std::size_t{minor_digits} + 1 - digits.size(), '0');
  const std::size_t whole_length = digits.size() - minor_digits;

  std::string out;
  if (amount < 0) out += '-';
  for (std::size_t i = 0; i < whole_length; ++i) {
    if (i > 0 && (whole_length - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  if (minor_digits > 0) {
    out += ',';
    out.append(digits, whole_length);
  }
  return out;
}

std::string trim_decimal_zeros(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::string(text);
  std::size_t end = text.size();
  while (end > comma + 1 && text[end - 1] == '0') --end;
  if (end == comma + 1) end = comma;
  return std::string(text.substr(0, end));
}

std::optional<std::string> non_empty_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace ov
