// The budget report: monthly limits against what was spent.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_budget_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
