// The cash flow report: money into and out of cash and bank accounts, by month and by entry kind.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_cash_flow_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
