// Exact money arithmetic on integer minor units and micro values: rounded
// products and quotients, conversions, equal splits, holding sales, goals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/error.h"

namespace ov {

// A rate, price, quantity or tax rate in millionths (1,000,000 = 1).
using Micro = std::int64_t;

inline constexpr Micro kMicroPerUnit = 1'000'000;

// Rounds to nearest, ties away from zero. division_by_zero for d = 0;
// amount_overflow when the quotient leaves the 128-bit range.
Result<__int128> div_round(__int128 numerator, __int128 divisor);

// a × b ÷ c with the product held exactly on 128 bits, rounded like div_round.
Result<std::int64_t> mul_div_round(std::int64_t a, std::int64_t b, std::int64_t c);

// The rate itself when it is 0 or more; invalid_rate when negative.
Result<Micro> check_rate(Micro rate);

// amount × rate ÷ 1,000,000, rescaled from the source to the target digits.
Result<Amount> convert_at_rate(Amount amount, Micro rate_micro, MinorDigits source_digits,
                               MinorDigits target_digits);

// convert_at_rate(amount) − base_amount: the gain or loss of a holding.
Result<Amount> conversion_difference(Amount amount, Amount base_amount, Micro rate_micro,
                                     MinorDigits source_digits, MinorDigits target_digits);

// The rate that turns source_amount into target_amount.
Result<Micro> rate_from_amounts(Amount target_amount, Amount source_amount, MinorDigits source_digits,
                                MinorDigits target_digits);

// `parts` amounts adding up exactly to `amount`, the leftover minor units
// going to the first parts.
Result<std::vector<Amount>> split_by_weights(Amount amount, std::uint32_t parts);

struct HoldingSale {
  std::int64_t remaining_quantity = 0;
  Amount remaining_cost = 0;
  Amount cost_of_sold = 0;
  Amount gain = 0;  // negative for a loss

  bool operator==(const HoldingSale&) const = default;
};

// Splits a holding's cost between the sold and the kept part by quantity.
Result<HoldingSale> split_holding_sale(std::int64_t held_quantity, Amount held_cost, std::int64_t sold_quantity,
                                       Amount proceeds);

struct GoalFigures {
  Amount remaining = 0;      // never negative
  Amount excess = 0;         // never negative
  std::int64_t percent = 0;  // rounded down, not capped at 100

  bool operator==(const GoalFigures&) const = default;
};

Result<GoalFigures> goal_figures(Amount target, Amount saved);

// The code unchanged when it is 2-16 of A-Z, 0-9 and '-', starting with a
// letter and not ending with '-'; invalid_currency otherwise.
Result<std::string> parse_currency_code(std::string_view text);

// a + b and a - b of minor units; a result outside 64 bits is amount_overflow.
inline Result<Amount> checked_add(Amount a, Amount b) {
  Amount sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return fail(AppError::amount_overflow());
  return sum;
}
inline Result<Amount> checked_sub(Amount a, Amount b) {
  Amount difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return fail(AppError::amount_overflow());
  return difference;
}

}  // namespace ov
