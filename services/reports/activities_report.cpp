// The activities report: income, expense and difference of every activity.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_activities_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
