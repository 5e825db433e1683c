// The accounts overview: each money account's opening, in, out and closing over the period.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_accounts_overview_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
