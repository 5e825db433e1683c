// The farm report: cost, harvest and yield per field and product, with a season comparison.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_farm_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
