// The records report: every income and expense record of the period, in columns the import reads back.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_records_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
