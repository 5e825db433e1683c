// A small 128-bit decimal: a 96-bit unsigned coefficient, a sign and a
// power-of-ten scale 0..28. Used only for a calculated loan's payment, where
// every later row depends on reproducing its rounding exactly.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace ov {

class Decimal128 {
 public:
  static constexpr unsigned __int128 kMaxCoefficient = (static_cast<unsigned __int128>(1) << 96) - 1;
  static constexpr std::uint8_t kMaxScale = 28;

  Decimal128() = default;
  static Decimal128 from_int(std::int64_t value);
  // coefficient × 10^−scale; amount_overflow when either part is out of range.
  static Result<Decimal128> from_parts(unsigned __int128 coefficient, std::uint8_t scale, bool negative);

  // Exact when the result fits; otherwise the coefficient is rounded to fit,
  // ties to even. An integer part beyond 96 bits is amount_overflow.
  Result<Decimal128> add(const Decimal128& other) const;
  Result<Decimal128> sub(const Decimal128& other) const;
  Result<Decimal128> mul(const Decimal128& other) const;
  // Rounded like the others; a zero divisor, and a quotient whose integer
  // part does not fit, are division_by_zero.
  Result<Decimal128> div(const Decimal128& other) const;

  // To a whole number, ties away from zero; amount_overflow outside int64.
  Result<std::int64_t> round_to_int64() const;

  unsigned __int128 coefficient() const { return coefficient_; }
  std::uint8_t scale() const { return scale_; }
  bool negative() const { return negative_; }

 private:
  Decimal128(unsigned __int128 coefficient, std::uint8_t scale, bool negative)
      : coefficient_(coefficient), scale_(scale), negative_(negative && coefficient != 0) {}

  unsigned __int128 coefficient_ = 0;
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

}  // namespace ov
