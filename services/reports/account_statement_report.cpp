// The account statement of one money account, and the money-account helpers
// the statement reports share.
#include "services/reports/engine.h"

namespace ov {

Result<ReportView> build_account_statement(const ReportContext&, std::int64_t, bool) {
  return fail(AppError::unexpected("not_implemented"));
}

std::string_view entry_kind_label(EntryKind) { return {}; }

Result<ReportCell> account_money_cell(Connection&, const Book&, std::string_view, Amount) {
  return fail(AppError::unexpected("not_implemented"));
}

Result<std::vector<Account>> load_money_accounts(Connection&, std::int64_t) {
  return fail(AppError::unexpected("not_implemented"));
}

}  // namespace ov
