// Builders that turn the facts of one business event into an entry draft
// with its lines in a fixed order and with fixed signs. They do not validate
// the draft; posting does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "core/money.h"

namespace ov {

// Amounts are passed as positive sizes (only a sale's gain is signed); the
// builders give every line its sign: positive debit, negative credit.
// Failures, without parameters: amount_must_be_positive, transfer_same_account,
// transfer_currency_mismatch, holding_has_no_cost, entry_needs_a_category,
// vat_account_required, amount_overflow (all Validation) and
// entry_currency_violation (Integrity).

using OptionalText = std::optional<std::string_view>;

// Debit account +amount, credit account -amount. The party goes on the
// draft, and on a line only when its account is a receivable or payable.
Result<EntryDraft> two_line_draft(EntryKind kind, Date date, const AccountRef& debit, const AccountRef& credit,
                                  Amount amount, std::optional<std::int64_t> party_id, OptionalText description);

// Between two accounts of the same currency, with an optional fee paid from
// the source account. Without a fee account the fee is ignored.
Result<EntryDraft> transfer_draft(Date date, const AccountRef& from, const AccountRef& to, Amount amount,
                                  const std::optional<AccountRef>& fee_account, Amount fee,
                                  OptionalText description);

// Between two accounts of the same foreign currency; the base amount is the
// cost of the moved money at the source.
Result<EntryDraft> foreign_transfer_draft(Date date, const AccountRef& from, const AccountRef& to,
                                          Amount foreign_amount, Amount base_amount, Micro rate_micro,
                                          OptionalText description);

Result<EntryDraft> holding_purchase_draft(Date date, const AccountRef& holding, const AccountRef& paying,
                                          std::int64_t quantity, Amount amount, Micro rate_micro,
                                          OptionalText description);

// Cost and gain come from split_holding_sale, so that gain = proceeds - cost.
Result<EntryDraft> holding_sale_draft(Date date, const AccountRef& holding, const AccountRef& proceeds_account,
                                      std::int64_t quantity, Amount proceeds, Micro rate_micro, Amount cost,
                                      Amount gain, const AccountRef& gain_account, const AccountRef& loss_account,
                                      OptionalText description);

// Completes the one line of `draft` on a foreign-currency or holding account:
// an incoming line gets the quantity and rate; an outgoing one is re-valued
// at its cost from `sale`, with the gain or loss on a line of its own.
Result<EntryDraft> attach_holding_cost(EntryDraft draft, std::int64_t account_id, std::int64_t quantity,
                                       Micro rate_micro, const std::optional<HoldingSale>& sale,
                                       const AccountRef& gain_account, const AccountRef& loss_account);

Result<EntryDraft> loan_drawdown_draft(Date date, const AccountRef& receiving, const AccountRef& loan, Amount amount,
                                       const std::optional<AccountRef>& fee_account, Amount fee);

// `tax` is the tax charged on the instalment's interest; lines of 0 are left out.
Result<EntryDraft> loan_installment_draft(Date date, const AccountRef& paying, const AccountRef& loan,
                                          const AccountRef& interest_account, const AccountRef& fee_account,
                                          Amount principal, Amount interest, Amount tax);

// What the lender asks beyond principal and fee is interest; what it asks
// less is credited to the adjustment account.
Result<EntryDraft> loan_payoff_draft(Date date, const AccountRef& paying, const AccountRef& loan,
                                     const AccountRef& interest_account, const AccountRef& fee_account,
                                     const AccountRef& adjustment_account, Amount principal, Amount total,
                                     Amount fee);

struct ForeignBalance {
  Amount amount = 0;  // in the account's own currency, positive
  Micro rate_micro = 0;
};

struct OpeningBalanceInput {
  AccountRef account;
  Amount amount = 0;  // in the base currency, positive
  std::optional<ForeignBalance> foreign;
  std::optional<std::int64_t> party_id;
};

// Liabilities open with a credit, everything else with a debit, against the
// book's OPENING account.
Result<EntryDraft> opening_entry_draft(Date date, const OpeningBalanceInput& input, const AccountRef& opening_account);

struct LineVat {
  Micro rate_micro = 0;
  bool included = false;    // the line's amount already contains the VAT
  bool deductible = false;  // purchase VAT reclaimed; ignored on the output side
};

struct CategoryLineInput {
  AccountRef account;
  Amount amount = 0;
  std::optional<LineVat> vat;
  std::optional<std::int64_t> activity_id;
  std::optional<Micro> quantity_micro;
  std::optional<std::string> memo;
};

struct CategoryEntryInput {
  Date date;
  AccountRef account;  // the money side: pays or receives
  std::optional<std::int64_t> party_id;
  std::vector<CategoryLineInput> lines;
  std::optional<AccountRef> vat_account;
  std::optional<std::string> description;
};

// Category lines (each with its VAT line where one is booked) and the money
// line last. On the expense side categories are debited and money credited.
Result<EntryDraft> category_entry_draft(EntryKind kind, const CategoryEntryInput& input, bool expense_side,
                                        bool output_vat);

// Reverses an income: the income category and output VAT debited.
Result<EntryDraft> income_refund_draft(const CategoryEntryInput& input, std::int64_t refunded_entry_id);
// Reverses an expense: the expense category and deductible VAT credited.
Result<EntryDraft> expense_refund_draft(const CategoryEntryInput& input, std::int64_t refunded_entry_id);

}  // namespace ov
