// Money arithmetic: every product and quotient is formed on 128 bits and
// checked before it is narrowed back to 64.
#include "core/money.h"

#include <limits>

namespace ov {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr i128 kI128Min = static_cast<i128>(static_cast<u128>(1) << 127);

u128 magnitude(i128 v) { return v < 0 ? u128{0} - static_cast<u128>(v) : static_cast<u128>(v); }

Result<std::int64_t> narrow(i128 v) {
  if (v < std::numeric_limits<std::int64_t>::min() || v > std::numeric_limits<std::int64_t>::max())
    return fail(AppError::amount_overflow());
  return static_cast<std::int64_t>(v);
}

// Digits beyond any currency's count are not refused here; they simply
// overflow, so no shift by an absurd power can go unnoticed.
Result<i128> scale_up(i128 value, unsigned digits) {
  for (unsigned i = 0; i < digits; ++i) {
    if (__builtin_mul_overflow(value, 10, &value)) return fail(AppError::amount_overflow());
  }
  return value;
}

}  // namespace

Result<i128> div_round(i128 n, i128 d) {
  if (d == 0) return fail(AppError::validation("division_by_zero"));
  if (n == kI128Min && d == -1) return fail(AppError::amount_overflow());
  i128 q = n / d;
  const i128 r = n % d;
  if (r != 0) {
    const u128 ur = magnitude(r);
    const u128 ud = magnitude(d);
    // 2|r| >= |d| without doubling: |r| < |d|, so |d| - |r| cannot wrap.
    if (ur >= ud - ur) {
      const i128 step = ((n < 0) == (d < 0)) ? 1 : -1;
      if (__builtin_add_overflow(q, step, &q)) return fail(AppError::amount_overflow());
    }
  }
  return q;
}

Result<std::int64_t> mul_div_round(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return fail(AppError::validation("division_by_zero"));
  const i128 q = OV_TRY(div_round(static_cast<i128>(a) * b, c));
  return narrow(q);
}

Result<Micro> check_rate(Micro rate) {
  if (rate < 0) return fail(AppError::validation("invalid_rate"));
  return rate;
}

Result<Amount> convert_at_rate(Amount amount, Micro rate_micro, MinorDigits source_digits,
                               MinorDigits target_digits) {
  if (rate_micro < 1) return fail(AppError::validation("invalid_exchange_rate"));
  const i128 numerator = OV_TRY(scale_up(static_cast<i128>(amount) * rate_micro, target_digits));
  const i128 denominator = OV_TRY(scale_up(kMicroPerUnit, source_digits));
  const i128 q = OV_TRY(div_round(numerator, denominator));
  return narrow(q);
}

Result<Amount> conversion_difference(Amount amount, Amount base_amount, Micro rate_micro,
                                     MinorDigits source_digits, MinorDigits target_digits) {
  const Amount converted = OV_TRY(convert_at_rate(amount, rate_micro, source_digits, target_digits));
  Amount difference = 0;
  if (__builtin_sub_overflow(converted, base_amount, &difference)) return fail(AppError::amount_overflow());
  return difference;
}

Result<Micro> rate_from_amounts(Amount target_amount, Amount source_amount, MinorDigits source_digits,
                                MinorDigits target_digits) {
  if (source_amount == 0) return fail(AppError::validation("division_by_zero"));
  const i128 numerator = OV_TRY(scale_up(static_cast<i128>(target_amount) * kMicroPerUnit, source_digits));
  const i128 denominator = OV_TRY(scale_up(source_amount, target_digits));
  const i128 q = OV_TRY(div_round(numerator, denominator));
  return narrow(q);
}

Result<std::vector<Amount>> split_by_weights(Amount amount, std::uint32_t parts) {
  if (parts == 0) return fail(AppError::validation("invalid_part_count"));
  // Unsigned magnitude so that the most negative amount splits like any other.
  const std::uint64_t m = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                     : static_cast<std::uint64_t>(amount);
  const std::uint64_t share = m / parts;
  const std::uint64_t leftover = m - share * parts;
  std::vector<Amount> out;
  out.reserve(parts);
  for (std::uint32_t i = 0; i < parts; ++i) {
    const std::uint64_t part = share + (i < leftover ? 1 : 0);
    // A part never exceeds m, so its negation always fits (modular cast).
    out.push_back(amount < 0 ? static_cast<Amount>(std::uint64_t{0} - part) : static_cast<Amount>(part));
  }
  return out;
}

Result<HoldingSale> split_holding_sale(std::int64_t held_quantity, Amount held_cost, std::int64_t sold_quantity,
                                       Amount proceeds) {
  if (sold_quantity < 1 || proceeds < 0) return fail(AppError::validation("invalid_quantity"));
  if (held_quantity < sold_quantity) return fail(AppError::business_rule("insufficient_quantity"));
  HoldingSale sale;
  sale.cost_of_sold = sold_quantity == held_quantity
                          ? held_cost
                          : OV_TRY(mul_div_round(held_cost, sold_quantity, held_quantity));
  if (__builtin_sub_overflow(proceeds, sale.cost_of_sold, &sale.gain) ||
      __builtin_sub_overflow(held_cost, sale.cost_of_sold, &sale.remaining_cost))
    return fail(AppError::amount_overflow());
  sale.remaining_quantity = held_quantity - sold_quantity;
  return sale;
}

Result<GoalFigures> goal_figures(Amount target, Amount saved) {
  if (target < 1) return fail(AppError::validation("amount_must_be_positive"));
  // An overdrawn goal account has saved nothing yet.
  const Amount counted = saved > 0 ? saved : 0;
  GoalFigures figures;
  figures.percent = OV_TRY(narrow(static_cast<i128>(counted) * 100 / target));
  figures.remaining = target > counted ? target - counted : 0;
  figures.excess = counted > target ? counted - target : 0;
  return figures;
}

Result<std::string> parse_currency_code(std::string_view text) {
  auto is_letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto is_code_char = [&](char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '-'; };
  bool ok = text.size() >= 2 && text.size() <= 16 && is_letter(text.front()) && text.back() != '-';
  for (char c : text) ok = ok && is_code_char(c);
  if (!ok) return fail(AppError::validation("invalid_currency"));
  return std::string(text);
}

}  // namespace ov
