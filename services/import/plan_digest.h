// The digest of an import plan: the file's digest with everything the plan
// would post, create and count. A run holds its own plan to the one of the
// preview the user confirmed, so that it posts exactly what was shown.
#pragma once

#include <string>

#include "services/import/plan.h"

namespace ov {

// 64 lowercase hexadecimal digits; two plans have the same digest only when
// they would write and report the same (with the same rows shown).
std::string import_plan_digest(const ImportPlan& plan);

}  // namespace ov
