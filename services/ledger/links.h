// What hangs on an entry, read for the ledger's checks: its debt row, the
// follow-up entries that point at it, a loan it opened, an account's sums,
// and the checked arithmetic the checks do on those sums.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;

namespace ledger_links {

Result<Amount> add(Amount a, Amount b);
Result<Amount> sub(Amount a, Amount b);
Result<Amount> abs(Amount a);

// The figures of the debt an entry opened, each an absolute value.
struct DebtFigures {
  Amount amount = 0;
  Amount paid = 0;
  Amount written_off = 0;
  Amount refunded = 0;
  std::int64_t party_id = 0;
  std::optional<Date> due_date;
};

Result<bool> debt_exists(Connection& connection, std::int64_t entry_id);
// debt_not_found unless the entry is posted and has a debt line with a party.
Result<DebtFigures> load_debt(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
// amount - paid - written off - refunded, checked.
Result<Amount> debt_remaining(const DebtFigures& debt);
Status upsert_debt_due_date(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                            std::optional<Date> due_date);

// The debit side of the posted refunds of the entry, realized loss left out.
Result<Amount> refunded_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
Result<Amount> refunded_foreign_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                       std::int64_t account_id);
// What the posted refunds took off a receivable or payable.
Result<Amount> refunded_debt_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
// How many posted entries of these kinds point at the entry.
Result<std::int64_t> related_entry_kinds(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                         std::initializer_list<EntryKind> kinds);

Result<std::optional<std::int64_t>> loan_id_by_open_entry(Connection& connection, std::int64_t entry_id);
// Payments of the loan whose entries are posted.
Result<std::int64_t> count_loan_payments(Connection& connection, std::int64_t loan_id);

struct AccountSums {
  Amount amount = 0;
  Amount foreign_amount = 0;
};
// Over the account's posted lines, leaving one entry out when given.
Result<AccountSums> account_balance_excluding(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                              std::optional<std::int64_t> excluded_entry_id);

// The instalment count stored beside a card purchase, 1 when none is.
Result<std::int64_t> card_installment_count(Connection& connection, std::int64_t entry_id);

}  // namespace ledger_links
}  // namespace ov

namespace ov::ledger_links {

// The line that moves the money of an income, expense or refund: the first on
// a CASH, BANK, RECEIVABLE, CREDIT_CARD or PAYABLE account; null when none is.
const Line* money_line(const EntryDraft& draft);

}  // namespace ov::ledger_links
