// 96-bit-coefficient decimal arithmetic: exact results are formed on up to
// 192 bits and then rounded once, ties to even, down to 96 bits and scale 28.
#include "core/decimal128.h"

#include <array>
#include <limits>

namespace ov {
namespace {

using u128 = unsigned __int128;

constexpr u128 kMax = Decimal128::kMaxCoefficient;
constexpr int kMaxScale = Decimal128::kMaxScale;

AppError division_by_zero() { return AppError::validation("division_by_zero"); }

// An unsigned 192-bit integer, least significant limb first: wide enough for
// the product of two coefficients and for a coefficient raised by 10^28.
struct Wide {
  std::array<std::uint64_t, 3> w{};

  explicit Wide(u128 v = 0) : w{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64), 0} {}

  bool fits96() const { return w[2] == 0 && (w[1] >> 32) == 0; }
  u128 low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
  bool is_zero() const { return w[0] == 0 && w[1] == 0 && w[2] == 0; }

  // The operands below never come near 2^192, so no carry leaves the top.
  void add(const Wide& o) {
    u128 carry = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      carry += static_cast<u128>(w[i]) + o.w[i];
      w[i] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  // Requires *this >= o.
  void sub(const Wide& o) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const u128 need = static_cast<u128>(o.w[i]) + borrow;
      borrow = static_cast<u128>(w[i]) < need ? 1 : 0;
      w[i] = static_cast<std::uint64_t>(static_cast<u128>(w[i]) + (static_cast<u128>(borrow) << 64) - need);
    }
  }
  void mul_small(std::uint32_t m) {
    u128 carry = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      carry += static_cast<u128>(w[i]) * m;
      w[i] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  // Divides by 10 in place and gives the digit that fell off.
  unsigned div10() {
    u128 rem = 0;
    for (std::size_t i = 3; i-- > 0;) {
      const u128 cur = (rem << 64) | w[i];
      w[i] = static_cast<std::uint64_t>(cur / 10);
      rem = cur % 10;
    }
    return static_cast<unsigned>(rem);
  }
  bool operator<(const Wide& o) const {
    for (std::size_t i = 3; i-- > 0;)
      if (w[i] != o.w[i]) return w[i] < o.w[i];
    return false;
  }
};

// Both factors are below 2^96, so the product stays below 2^192.
Wide wide_mul(u128 a, u128 b) {
  const u128 a_lo = static_cast<std::uint64_t>(a), a_hi = a >> 64;
  const u128 b_lo = static_cast<std::uint64_t>(b), b_hi = b >> 64;
  const u128 p0 = a_lo * b_lo;
  const u128 p1 = a_lo * b_hi + a_hi * b_lo;  // each term below 2^96
  const u128 p2 = a_hi * b_hi;                // below 2^64
  Wide r;
  r.w[0] = static_cast<std::uint64_t>(p0);
  const u128 mid = (p0 >> 64) + static_cast<std::uint64_t>(p1);
  r.w[1] = static_cast<std::uint64_t>(mid);
  const u128 top = (mid >> 64) + (p1 >> 64) + p2;
  r.w[2] = static_cast<std::uint64_t>(top);
  return r;
}

// Drops as few trailing digits as needed for the coefficient to fit 96 bits
// and the scale 28, rounding once over everything dropped, ties to even.
Result<Decimal128> fit(Wide v, int scale, bool negative) {
  unsigned round_digit = 0;  // the most significant digit dropped so far
  bool sticky = false;       // any nonzero digit dropped below it
  bool dropped = false;
  while (scale > kMaxScale || !v.fits96()) {
    if (scale == 0) return fail(AppError::amount_overflow());
    sticky = sticky || round_digit != 0;
    round_digit = v.div10();
    --scale;
    dropped = true;
  }
  u128 c = v.low128();
  if (dropped && (round_digit > 5 || (round_digit == 5 && (sticky || (c & 1) != 0)))) {
    ++c;
    if (c > kMax) {
      // Rounded up to exactly 2^96, whose last digit is 6: one more digit
      // goes, and the value it stood for lies above the halfway mark.
      if (scale == 0) return fail(AppError::amount_overflow());
      c = c / 10 + 1;
      --scale;
    }
  }
  return Decimal128::from_parts(c, static_cast<std::uint8_t>(scale), negative);
}

// The coefficient raised to `to_scale`; at most 28 steps, so below 2^190.
Wide rescaled(const Decimal128& d, int to_scale) {
  Wide v(d.coefficient());
  for (int s = d.scale(); s < to_scale; ++s) v.mul_small(10);
  return v;
}

Result<Decimal128> signed_sum(const Decimal128& a, const Decimal128& b, bool b_negative) {
  const int scale = a.scale() > b.scale() ? a.scale() : b.scale();
  Wide x = rescaled(a, scale);
  Wide y = rescaled(b, scale);
  if (a.negative() == b_negative) {
    x.add(y);
    return fit(x, scale, a.negative());
  }
  if (x < y) {
    y.sub(x);
    return fit(y, scale, b_negative);
  }
  x.sub(y);
  return fit(x, scale, x.is_zero() ? false : a.negative());
}

}  // namespace

Decimal128 Decimal128::from_int(std::int64_t value) {
  const bool neg = value < 0;
  // Negating through the unsigned type keeps the most negative value exact.
  const std::uint64_t magnitude = neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return Decimal128(magnitude, 0, neg);
}

Result<Decimal128> Decimal128::from_parts(unsigned __int128 coefficient, std::uint8_t scale, bool negative) {
  if (coefficient > kMaxCoefficient || scale > kMaxScale) return fail(AppError::amount_overflow());
  return Decimal128(coefficient, scale, negative);
}

Result<Decimal128> Decimal128::add(const Decimal128& other) const { return signed_sum(*this, other, other.negative_); }

Result<Decimal128> Decimal128::sub(const Decimal128& other) const {
  return signed_sum(*this, other, other.coefficient_ != 0 && !other.negative_);
}

Result<Decimal128> Decimal128::mul(const Decimal128& other) const {
  return fit(wide_mul(coefficient_, other.coefficient_), scale_ + other.scale_, negative_ != other.negative_);
}

Result<Decimal128> Decimal128::div(const Decimal128& other) const {
  const u128 d = other.coefficient_;
  if (d == 0) return fail(division_by_zero());
  // Long division one decimal digit at a time: q and r stay below 2^100.
  u128 q = coefficient_ / d;
  u128 r = coefficient_ % d;
  int scale = static_cast<int>(scale_) - other.scale_;
  auto next_digit = [&] {
    const u128 r10 = r * 10;
    const u128 next = q * 10 + r10 / d;
    return std::pair{next, r10 % d};
  };
  // A divisor with the larger scale leaves digits owed to the integer part.
  while (scale < 0) {
    auto [next, rem] = next_digit();
    if (next > kMax) return fail(division_by_zero());
    q = next;
    r = rem;
    ++scale;
  }
  while (r != 0 && scale < kMaxScale) {
    auto [next, rem] = next_digit();
    if (next > kMax) break;
    q = next;
    r = rem;
    ++scale;
  }
  // What is left is r ÷ d of one unit in the last place.
  if (r != 0) {
    const u128 twice = r * 2;
    if (twice > d || (twice == d && (q & 1) != 0)) {
      ++q;
      if (q > kMax) {
        // Exactly 2^96 again: drop its last digit, a 6, rounding up.
        if (scale == 0) return fail(division_by_zero());
        q = q / 10 + 1;
        --scale;
      }
    }
  }
  return from_parts(q, static_cast<std::uint8_t>(scale), negative_ != other.negative_);
}

Result<std::int64_t> Decimal128::round_to_int64() const {
  u128 unit = 1;
  for (int s = 0; s < scale_; ++s) unit *= 10;
  u128 whole = coefficient_ / unit;
  const u128 rest = coefficient_ % unit;
  if (rest != 0 && rest >= unit - rest) ++whole;  // ties away from zero
  constexpr u128 kMaxPositive = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  if (!negative_) {
    if (whole > kMaxPositive) return fail(AppError::amount_overflow());
    return static_cast<std::int64_t>(whole);
  }
  if (whole > kMaxPositive + 1) return fail(AppError::amount_overflow());
  return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(whole));
}

}  // namespace ov
