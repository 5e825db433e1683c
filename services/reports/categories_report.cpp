// The categories report: expense per category and sub-category with shares.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_categories_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
