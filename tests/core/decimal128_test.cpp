// Tests of the 96-bit decimal: exact results, rounding to fit (ties to even,
// one rounding over every dropped digit), the 2^96 − 1 limit and the final
// rounding to int64 with ties away from zero.
#include "core/decimal128.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace ov {
namespace {

using u128 = unsigned __int128;

std::string Digits(u128 v) {
  std::string s;
  do {
    s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  std::reverse(s.begin(), s.end());
  return s;
}

// Plain decimal text with every digit of the scale kept: "1.50" stays "1.50".
std::string Text(const Decimal128& d) {
  std::string s = Digits(d.coefficient());
  if (d.scale() > 0) {
    if (s.size() <= d.scale()) s.insert(0, d.scale() + 1 - s.size(), '0');
    s.insert(s.size() - d.scale(), ".");
  }
  return (d.negative() ? "-" : "") + s;
}

u128 Parse(const std::string& digits) {
  u128 v = 0;
  for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// Reads "-12.345" into coefficient and scale exactly as written.
Decimal128 Dec(const std::string& text) {
  const bool neg = !text.empty() && text[0] == '-';
  std::string body = neg ? text.substr(1) : text;
  const auto dot = body.find('.');
  std::uint8_t scale = 0;
  if (dot != std::string::npos) {
    scale = static_cast<std::uint8_t>(body.size() - dot - 1);
    body.erase(dot, 1);
  }
  return Decimal128::from_parts(Parse(body), scale, neg).value();
}

template <class T>
std::string Show(const Result<T>& r) {
  if (!r.has_value()) return r.error().one_line();
  if constexpr (std::is_same_v<T, Decimal128>) {
    return Text(*r);
  } else {
    return std::to_string(*r);
  }
}

const std::string kMax = "79228162514264337593543950335";  // 2^96 − 1
const char* const kOverflow = "Validation: amount_overflow";
const char* const kDivZero = "Validation: division_by_zero";

TEST(Decimal128, FromPartsLimits) {
  EXPECT_EQ(Show(Decimal128::from_parts(Decimal128::kMaxCoefficient, 28, false)), "7.9228162514264337593543950335");
  EXPECT_EQ(Show(Decimal128::from_parts(Decimal128::kMaxCoefficient + 1, 0, false)), kOverflow);
  EXPECT_EQ(Show(Decimal128::from_parts(1, 29, false)), kOverflow);
  EXPECT_EQ(Text(Decimal128::from_int(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_FALSE(Decimal128::from_parts(0, 3, true)->negative()) << "zero carries no sign";
}

enum class Op { Add, Sub, Mul, Div };

Result<Decimal128> Apply(Op op, const Decimal128& a, const Decimal128& b) {
  switch (op) {
    case Op::Add: return a.add(b);
    case Op::Sub: return a.sub(b);
    case Op::Mul: return a.mul(b);
    case Op::Div: return a.div(b);
  }
  return fail(AppError::unexpected("no_op"));
}

TEST(Decimal128, Arithmetic) {
  struct Case { Op op; std::string a, b, want; };
  const Case cases[] = {
      // Exact results keep the wider scale.
      {Op::Add, "1", "0.051870", "1.051870"},
      {Op::Add, "1.5", "-2.25", "-0.75"},
      {Op::Add, "-1.5", "1.50", "0.00"},
      {Op::Sub, "1.051870", "1", "0.051870"},
      {Op::Sub, "-3", "-5", "2"},
      {Op::Mul, "1.5", "-1.5", "-2.25"},
      {Op::Mul, "-2", "-0.5", "1.0"},
      {Op::Div, "51870", "1000000", "0.05187"},
      {Op::Div, "10", "4", "2.5"},
      {Op::Div, "-1", "8", "-0.125"},
      {Op::Div, "1.00", "0.5", "2.0"},
      {Op::Div, "6", "0.003", "2000"},
      // A quotient that never ends gets as many digits as fit.
      {Op::Div, "1", "3", "0.3333333333333333333333333333"},
      {Op::Div, "2", "3", "0.6666666666666666666666666667"},
      {Op::Div, "7", "3", "2.3333333333333333333333333333"},
      {Op::Div, "100", "3", "33.333333333333333333333333333"},
      {Op::Div, "-100", "3", "-33.333333333333333333333333333"},
      // Beyond scale 28 the coefficient is rounded, ties to even, once over
      // everything dropped (0.5000001 of a unit is above the tie).
      {Op::Mul, "0.0000000000000000000000000001", "0.5", "0.0000000000000000000000000000"},
      {Op::Mul, "0.0000000000000000000000000003", "0.5", "0.0000000000000000000000000002"},
      {Op::Mul, "0.0000000000000000000000000001", "0.5000001", "0.0000000000000000000000000001"},
      {Op::Mul, "0.0000000000000000000000000001", "0.49999999", "0.0000000000000000000000000000"},
      {Op::Add, "10", "0.0000000000000000000000000005", "10.000000000000000000000000000"},
      {Op::Add, "10", "0.0000000000000000000000000015", "10.000000000000000000000000002"},
      {Op::Add, "10", "0.0000000000000000000000000025", "10.000000000000000000000000002"},
      {Op::Add, "10", "0.0000000000000000000000000026", "10.000000000000000000000000003"},
      // Beyond 96 bits digits go from the right until it fits.
      {Op::Mul, "1.2", "1.2", "1.44"},
      {Op::Mul, "1.0000000000000000000000000001", "1.0000000000000000000000000001", "1.0000000000000000000000000002"},
      {Op::Mul, "3.0000000000000000000000000001", "3", "9.000000000000000000000000000"},
      {Op::Add, kMax, "0", kMax},
      {Op::Add, "79228162514264337593543950334", "0.5", "79228162514264337593543950334"},
      {Op::Add, "7922816251426433759354395033.5", "0.5", "7922816251426433759354395034"},
      {Op::Div, kMax, "1", kMax},
      {Op::Div, kMax, "2", "39614081257132168796771975168"},
      {Op::Div, "79228162514264337593543950333", "2", "39614081257132168796771975166"},
      // Rounding up to exactly 2^96 costs one more digit.
      {Op::Add, "7922816251426433759354395033.5", "0.06", "7922816251426433759354395034"},
      {Op::Div, "7.9228162514264337593543950335", "0.9999999999999999999999999999", "7.922816251426433759354395034"},
      // The integer part beyond 2^96 − 1 does not fit at any scale.
      {Op::Add, kMax, "1", kOverflow},
      {Op::Add, kMax, "0.5", kOverflow},
      {Op::Sub, "-" + kMax, "1", kOverflow},
      {Op::Mul, kMax, "1.1", kOverflow},
      {Op::Mul, "281474976710656", "281474976710656", kOverflow},  // 2^96 exactly
      {Op::Div, kMax, "0.1", kDivZero},
      {Op::Div, "1", "0", kDivZero},
      {Op::Div, "0", "0.00", kDivZero},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(Apply(c.op, Dec(c.a), Dec(c.b))), c.want) << c.a << " op" << static_cast<int>(c.op) << " " << c.b;
}

TEST(Decimal128, PowersGrowUntilTheyOverflow) {
  // 1.2^600 is about 10^47: far past 96 bits, so the repeated product fails.
  const Decimal128 g = Dec("1.2");
  Result<Decimal128> acc = Decimal128::from_int(1);
  int steps = 0;
  while (acc.has_value() && steps < 600) {
    acc = acc->mul(g);
    ++steps;
  }
  EXPECT_EQ(Show(acc), kOverflow);
  EXPECT_EQ(steps, 365);  // 1.2^364 ≈ 6.6e28 is the last power below 2^96 ≈ 7.9e28
}

TEST(Decimal128, RoundsToInt64TiesAwayFromZero) {
  struct Case { std::string value, want; };
  const Case cases[] = {
      {"2.5", "3"},
      {"-2.5", "-3"},
      {"2.4999999999999999999999999999", "2"},
      {"-0.5", "-1"},
      {"0.4", "0"},
      {"1140184.5", "1140185"},
      {"1140185.4999", "1140185"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775807.499999999", "9223372036854775807"},
      {"9223372036854775807.5", kOverflow},
      {"9223372036854775808", kOverflow},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775807.5", "-9223372036854775808"},
      {"-9223372036854775808.4", "-9223372036854775808"},
      {"-9223372036854775808.5", kOverflow},
      {kMax, kOverflow},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(Dec(c.value).round_to_int64()), c.want) << c.value;
}

}  // namespace
}  // namespace ov
