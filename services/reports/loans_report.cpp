// The loans report: loans, what remains and the unpaid instalments.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_loans_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
