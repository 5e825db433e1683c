// The assets report: cash, currencies, metals, receivables and payables, and savings goals.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_assets_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
