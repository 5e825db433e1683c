// Money arithmetic: rounding, conversions, splits, holding sales, goals and
// currency codes, including the 64- and 128-bit limits.
#include "core/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace ov {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
const __int128 kI128Max = static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1);
const __int128 kI128Min = -kI128Max - 1;

const AppError kOverflow = AppError::amount_overflow();
const AppError kDivByZero = AppError::validation("division_by_zero");

TEST(DivRound, NearestWithTiesAwayFromZero) {
  struct Case { __int128 n, d, q; };
  const Case cases[] = {
      {5, 2, 3},     {-5, 2, -3},    {5, -2, -3},  {-5, -2, 3},   {7, 2, 4},    {1, 3, 0},
      {2, 3, 1},     {-2, 3, -1},    {149, 100, 1}, {150, 100, 2}, {-150, 100, -2}, {-149, 100, -1},
      {0, 7, 0},     {6, 3, 2},      {kI128Max, 1, kI128Max}, {kI128Min, 1, kI128Min},
      {kI128Max, 2, kI128Max / 2 + 1}, {kI128Min, 2, kI128Min / 2},
      {kI128Max, kI128Max, 1}, {kI128Min, kI128Min, 1}, {kI128Max, kI128Min, -1},
      {1, kI128Min, 0}, {kI128Min / 2, kI128Min, 1},  // a tie against the most negative divisor
  };
  for (const auto& c : cases) {
    const auto r = div_round(c.n, c.d);
    ASSERT_TRUE(r.has_value()) << static_cast<long double>(c.n) << " / " << static_cast<long double>(c.d);
    EXPECT_TRUE(*r == c.q) << static_cast<long double>(c.n) << " / " << static_cast<long double>(c.d);
  }
}

TEST(DivRound, Failures) {
  EXPECT_EQ(div_round(5, 0).error(), kDivByZero);
  EXPECT_EQ(div_round(0, 0).error(), kDivByZero);
  EXPECT_EQ(div_round(kI128Min, -1).error(), kOverflow);
  EXPECT_TRUE(div_round(kI128Min + 1, -1).value() == kI128Max);
}

TEST(MulDivRound, ProductHeldOn128Bits) {
  EXPECT_EQ(mul_div_round(kMax, 2, 2).value(), kMax);
  EXPECT_EQ(mul_div_round(kMax, kMax, kMax).value(), kMax);
  EXPECT_EQ(mul_div_round(kMin, kMin, kMin).value(), kMin);
  EXPECT_EQ(mul_div_round(kMin, 1, -1).error(), kOverflow);
  EXPECT_EQ(mul_div_round(kMax, 2, 1).error(), kOverflow);
  EXPECT_EQ(mul_div_round(100, 3, 7).value(), 43);
  EXPECT_EQ(mul_div_round(-100, 3, 7).value(), -43);
  EXPECT_EQ(mul_div_round(1, 1, 2).value(), 1);
  EXPECT_EQ(mul_div_round(-1, 1, 2).value(), -1);
  EXPECT_EQ(mul_div_round(15000, 18, 100).value(), 2700);
  // c = 0 is refused before the product is even looked at.
  EXPECT_EQ(mul_div_round(kMax, kMax, 0).error(), kDivByZero);
  EXPECT_EQ(mul_div_round(0, 0, 0).error(), kDivByZero);
}

TEST(CheckRate, ZeroIsValid) {
  EXPECT_EQ(check_rate(0).value(), 0);
  EXPECT_EQ(check_rate(18'000'000).value(), 18'000'000);
  EXPECT_EQ(check_rate(-1).error(), AppError::validation("invalid_rate"));
  EXPECT_EQ(check_rate(kMin).error(), AppError::validation("invalid_rate"));
}

TEST(ConvertAtRate, Cases) {
  struct Case { Amount amount; Micro rate; MinorDigits from, to; Amount out; };
  const Case cases[] = {
      {100, 32'500'000, 2, 2, 3250},   {-100, 32'500'000, 2, 2, -3250}, {1, 1'500'000, 2, 2, 2},
      {1, 500'000, 2, 2, 1},           {-1, 500'000, 2, 2, -1},         {1, 499'999, 2, 2, 0},
      {1000, 1'000'000, 3, 2, 100},    {1005, 1'000'000, 3, 2, 101},    {123, 4'560'000, 0, 2, 56088},
      {56088, 219'298, 2, 0, 123},     {0, 1, 2, 2, 0},                 {kMax, 1'000'000, 2, 2, kMax},
      {kMin, 1'000'000, 6, 6, kMin},   {1, 1, 0, 6, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(convert_at_rate(c.amount, c.rate, c.from, c.to).value(), c.out) << c.amount << " @ " << c.rate;
}

TEST(ConvertAtRate, Failures) {
  const AppError bad_rate = AppError::validation("invalid_exchange_rate");
  EXPECT_EQ(convert_at_rate(100, 0, 2, 2).error(), bad_rate);
  EXPECT_EQ(convert_at_rate(100, -5, 2, 2).error(), bad_rate);
  EXPECT_EQ(convert_at_rate(0, -5, 2, 2).error(), bad_rate);
  EXPECT_EQ(convert_at_rate(kMax, 2'000'000, 2, 2).error(), kOverflow);
  EXPECT_EQ(convert_at_rate(kMax, kMax, 0, 6).error(), kOverflow);  // numerator beyond 128 bits
  EXPECT_EQ(convert_at_rate(1, 1'000'000, 0, 200).error(), kOverflow);
}

TEST(ConversionDifference, GainOfAHolding) {
  EXPECT_EQ(conversion_difference(100, 3000, 32'500'000, 2, 2).value(), 250);
  EXPECT_EQ(conversion_difference(100, 3500, 32'500'000, 2, 2).value(), -250);
  EXPECT_EQ(conversion_difference(kMax, -1, 1'000'000, 2, 2).error(), kOverflow);
  EXPECT_EQ(conversion_difference(100, 0, 0, 2, 2).error(), AppError::validation("invalid_exchange_rate"));
}

TEST(RateFromAmounts, InverseOfConversion) {
  EXPECT_EQ(rate_from_amounts(3250, 100, 2, 2).value(), 32'500'000);
  EXPECT_EQ(rate_from_amounts(1, 3, 2, 2).value(), 333'333);
  EXPECT_EQ(rate_from_amounts(2, 3, 2, 2).value(), 666'667);
  EXPECT_EQ(rate_from_amounts(56088, 123, 0, 2).value(), 4'560'000);
  EXPECT_EQ(rate_from_amounts(-3250, 100, 2, 2).value(), -32'500'000);
  EXPECT_EQ(rate_from_amounts(3250, 0, 2, 2).error(), kDivByZero);
  EXPECT_EQ(rate_from_amounts(kMax, 1, 2, 2).error(), kOverflow);
  EXPECT_EQ(rate_from_amounts(kMax, kMax, 6, 0).value(), 1'000'000'000'000);
}

TEST(SplitByWeights, LeftoverGoesToTheFirstParts) {
  struct Case { Amount amount; std::uint32_t parts; std::vector<Amount> out; };
  std::vector<Amount> twenty_three(22, 1);
  twenty_three[0] = 2;
  std::vector<Amount> two(25, 0);
  two[0] = two[1] = 1;
  const Case cases[] = {
      {100, 3, {34, 33, 33}},
      {-100, 3, {-34, -33, -33}},
      {1000, 6, {167, 167, 167, 167, 166, 166}},
      {5, 7, {1, 1, 1, 1, 1, 0, 0}},
      {0, 3, {0, 0, 0}},
      {kMin, 2, {-4'611'686'018'427'387'904, -4'611'686'018'427'387'904}},
      {kMin, 1, {kMin}},
      {kMax, 2, {4'611'686'018'427'387'904, 4'611'686'018'427'387'903}},
      {23, 22, twenty_three},
      {2, 25, two},
  };
  for (const auto& c : cases) {
    const auto parts = split_by_weights(c.amount, c.parts).value();
    EXPECT_EQ(parts, c.out) << c.amount << " / " << c.parts;
    EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), __int128{0}), static_cast<__int128>(c.amount));
  }
  EXPECT_EQ(split_by_weights(100, 0).error(), AppError::validation("invalid_part_count"));
}

TEST(SplitHoldingSale, Cases) {
  struct Case { std::int64_t q; Amount cost; std::int64_t sold; Amount proceeds; HoldingSale out; };
  const Case cases[] = {
      {10, 1000, 3, 500, {7, 700, 300, 200}},
      {3, 100, 1, 10, {2, 67, 33, -23}},
      {10, 1000, 10, 1200, {0, 0, 1000, 200}},
      {3, -100, 1, 10, {2, -67, -33, 43}},
      {3, 100, 3, 0, {0, 0, 100, -100}},
      // Selling everything takes the whole cost even where rounding would not.
      {kMax, kMax, kMax, kMax, {0, 0, kMax, 0}},
      {kMax, kMax, kMax - 1, kMax, {1, 1, kMax - 1, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_holding_sale(c.q, c.cost, c.sold, c.proceeds).value(), c.out) << c.q << " " << c.sold;
}

TEST(SplitHoldingSale, Failures) {
  EXPECT_EQ(split_holding_sale(2, 100, 3, 10).error(), AppError::business_rule("insufficient_quantity"));
  EXPECT_EQ(split_holding_sale(0, 0, 1, 0).error(), AppError::business_rule("insufficient_quantity"));
  EXPECT_EQ(split_holding_sale(10, 100, 0, 10).error(), AppError::validation("invalid_quantity"));
  EXPECT_EQ(split_holding_sale(10, 100, -1, 10).error(), AppError::validation("invalid_quantity"));
  EXPECT_EQ(split_holding_sale(10, 100, 1, -1).error(), AppError::validation("invalid_quantity"));
  // Bad input is reported before the quantity held is compared.
  EXPECT_EQ(split_holding_sale(0, 100, 5, -1).error(), AppError::validation("invalid_quantity"));
  EXPECT_EQ(split_holding_sale(2, kMin, 2, kMax).error(), kOverflow);   // gain overflows
  EXPECT_EQ(split_holding_sale(2, kMin, 1, 0).value(), (HoldingSale{1, kMin / 2, kMin / 2, -(kMin / 2)}));
}

TEST(GoalFigures, Cases) {
  struct Case { Amount target, saved; GoalFigures out; };
  const Case cases[] = {
      {1000, 250, {750, 0, 25}},   {1000, 1500, {0, 500, 150}}, {1000, 999, {1, 0, 99}},
      {1000, -50, {1000, 0, 0}},   {3, 2, {1, 0, 66}},          {1000, 1000, {0, 0, 100}},
      {1, 0, {1, 0, 0}},           {kMax, kMax, {0, 0, 100}},   {1, kMax / 100, {0, kMax / 100 - 1, kMax / 100 * 100}},
      {1000, kMin, {1000, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(goal_figures(c.target, c.saved).value(), c.out) << c.target << " " << c.saved;
  EXPECT_EQ(goal_figures(0, 10).error(), AppError::validation("amount_must_be_positive"));
  EXPECT_EQ(goal_figures(-5, 10).error(), AppError::validation("amount_must_be_positive"));
  EXPECT_EQ(goal_figures(1, kMax).error(), kOverflow);
}

TEST(ParseCurrencyCode, Cases) {
  const char* good[] = {"TRY", "XAU-GRAM", "A1", "A--B", "ABCDEFGHIJKLMNOP", "XAU-CEYREK", "USD"};
  for (const char* code : good) EXPECT_EQ(parse_currency_code(code).value(), code);
  const std::string bad[] = {"T",   "1TRY", "TRY-", "try",  "TRY ", " TRY", "TRÜ",  "",
                             "ABCDEFGHIJKLMNOPQ", "-TR", "TR_Y", std::string("TR\0Y", 4), "Try"};
  for (const auto& code : bad) EXPECT_EQ(parse_currency_code(code).error(), AppError::validation("invalid_currency")) << code;
}

}  // namespace
}  // namespace ov
