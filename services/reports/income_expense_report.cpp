// The income and expense reports: totals, the split over categories and the records of one direction.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_income_expense_report(const ReportContext&, IncomeExpenseDirection) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
