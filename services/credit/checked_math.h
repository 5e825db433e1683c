// Overflow-checked sums and differences of minor units for the credit
// services; a result outside 64 bits is amount_overflow.
#pragma once

#include "core/amount.h"
#include "core/error.h"

namespace ov::credit {

inline Result<Amount> add_checked(Amount a, Amount b) {
  Amount sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return fail(AppError::amount_overflow());
  return sum;
}

inline Result<Amount> sub_checked(Amount a, Amount b) {
  Amount difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return fail(AppError::amount_overflow());
  return difference;
}

}  // namespace ov::credit
