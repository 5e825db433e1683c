// The cards report: spending and payments on the book's credit cards.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_cards_report(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
