// The debts report: open receivables and payables as of the request's day.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_debts_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
