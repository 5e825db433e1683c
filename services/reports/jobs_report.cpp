// The jobs report: income and expense per job, advances taken and what remains to collect.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_jobs_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
