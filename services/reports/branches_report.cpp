// The branches report: income and expense per branch and activity, with party balances.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_branches_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
