// Small pieces the ledger's checks share: checked arithmetic on sums read
// from the debt and refund statements, a debt's open remainder, and the line
// of an entry that moves its money.
#pragma once

#include "core/amount.h"
#include "core/entry_draft.h"
#include "core/error.h"
#include "storage/repo/reports.h"

namespace ov {

struct Debt;

namespace ledger_links {

Result<Amount> add(Amount a, Amount b);
Result<Amount> sub(Amount a, Amount b);
Result<Amount> abs(Amount a);

// amount - paid - written off - refunded, checked.
Result<Amount> debt_remaining(const Debt& debt);

// The line that moves the money of an income, expense or refund: the first on
// a CASH, BANK, RECEIVABLE, CREDIT_CARD or PAYABLE account; null when none is.
const Line* money_line(const EntryDraft& draft);

// What an income or expense is worth in the base currency: its money line's
// amount, VAT included; for money in another currency its category lines'
// day value, since that money line holds the account's cost.
Result<Amount> entry_value(const EntryDraft& draft);

}  // namespace ledger_links
}  // namespace ov
