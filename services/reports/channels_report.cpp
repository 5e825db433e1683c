// The sales channels report: sales per channel with commission, shipping and advertising costs.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_channels_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
