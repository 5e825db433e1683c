// Checked arithmetic, debt remainders and money lines for the ledger's checks.
#include "services/ledger/links.h"
#include "core/money.h"

#include "storage/repo/debts_loans.h"

namespace ov::ledger_links {

Result<Amount> add(Amount a, Amount b) { return checked_add(a, b); }
Result<Amount> sub(Amount a, Amount b) { return checked_sub(a, b); }

Result<Amount> abs(Amount a) { return a < 0 ? sub(0, a) : Result<Amount>(a); }

Result<Amount> debt_remaining(const Debt& debt) {
  Amount remaining = OV_TRY(sub(debt.amount, debt.paid));
  remaining = OV_TRY(sub(remaining, debt.written_off));
  return sub(remaining, debt.refunded);
}

const Line* money_line(const EntryDraft& draft) {
  for (const Line& line : draft.lines) {
    switch (line.account.subtype) {
      case AccountSubtype::Cash:
      case AccountSubtype::Bank:
      case AccountSubtype::Receivable:
      case AccountSubtype::CreditCard:
      case AccountSubtype::Payable:
        return &line;
      default:
        break;
    }
  }
  return nullptr;
}

Result<Amount> entry_value(const EntryDraft& draft) {
  const Line* money = money_line(draft);
  if (money == nullptr) return Amount{0};
  if (!money->foreign_amount) return abs(money->amount);
  Amount value = 0;
  for (const Line& line : draft.lines) {
    if (line.account.subtype == AccountSubtype::IncomeCategory || line.account.subtype == AccountSubtype::ExpenseCategory)
      value = OV_TRY(add(value, line.amount));
  }
  return abs(value);
}

}  // namespace ov::ledger_links
