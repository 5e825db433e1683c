// Overflow-checked sums and differences of minor units for the credit
// services; a result outside 64 bits is amount_overflow.
#pragma once

#include "core/money.h"
#include "core/amount.h"
#include "core/error.h"

namespace ov::credit {

inline Result<Amount> add_checked(Amount a, Amount b) { return checked_add(a, b); }
inline Result<Amount> sub_checked(Amount a, Amount b) { return checked_sub(a, b); }

}  // namespace ov::credit
