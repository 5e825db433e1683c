// The party statement: every party's balances, or one party's movements over the period.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_party_statement(const ReportContext&) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
