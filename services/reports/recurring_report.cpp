// The recurring plan report: the recurring items and their next dates.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_recurring_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
