// Overflow-checked sums and differences of minor units for the planning
// services, the same rules as the credit services' (amount_overflow).
#pragma once

#include "core/amount.h"
#include "core/error.h"
#include "services/credit/checked_math.h"

namespace ov::planning {

inline Result<Amount> plus(Amount a, Amount b) { return credit::add_checked(a, b); }
inline Result<Amount> minus(Amount a, Amount b) { return credit::sub_checked(a, b); }

}  // namespace ov::planning
