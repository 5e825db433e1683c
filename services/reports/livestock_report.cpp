// The livestock report: income, expense, output and unit cost per herd.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_livestock_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
