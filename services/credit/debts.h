// Debts and receivables: their views and list, the check of the money
// account a credit operation pays from or into, and the entries that open,
// settle, correct and write off a debt.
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
#include "services/ledger/posting.h"
#include "storage/repo/debts_loans.h"

namespace ov {

class Connection;
struct Book;

// The names the book's system accounts of debts are created under.
inline constexpr std::string_view kReceivableAccountName = "Alacaklar";
inline constexpr std::string_view kPayableAccountName = "Borçlar";
inline constexpr std::string_view kBadDebtAccountName = "Tahsil edilemeyen alacak";

// How a debt came about, told by the kind of the entry that opened it.
enum class DebtOrigin : std::uint8_t { Sale, Purchase, Lent, Borrowed, OldReceivable, OldPayable };

// "SALE", "PURCHASE", "LENT", "BORROWED", "OLD_RECEIVABLE", "OLD_PAYABLE".
std::string_view as_str(DebtOrigin origin);
DebtOrigin debt_origin(EntryKind opening_kind, bool receivable);

struct DebtView {
  std::int64_t id = 0;  // the opening entry
  bool receivable = false;
  std::string origin;  // as_str of the DebtOrigin
  std::int64_t party_id = 0;
  std::string party_name;
  Date date;
  std::optional<Date> due_date;
  std::optional<std::string> description;
  Amount amount = 0;
  Amount paid = 0;
  Amount remaining = 0;  // may fall below 0; never limited
  Amount written_off = 0;
  Amount refunded = 0;
  bool done = false;
  bool overdue = false;
  // Days from today to the due date, only for an open debt that has one.
  std::optional<std::int64_t> days_left;

  bool operator==(const DebtView&) const = default;
};

struct DebtList {
  std::string currency;  // the book's base currency
  std::vector<DebtView> debts;
  // Over the open debts only.
  Amount receivable_total = 0;
  Amount receivable_remaining = 0;
  Amount payable_total = 0;
  Amount payable_remaining = 0;

  bool operator==(const DebtList&) const = default;
};

// amount − paid − written off − refunded; amount_overflow when it leaves 64 bits.
Result<Amount> debt_remaining(const Debt& debt);

// amount_overflow when the remaining amount does not fit.
Result<DebtView> debt_item_from_row(Debt row, Date today);

// Open debts by nearest due date, then open ones without a due date newest
// first, then the done ones newest first; the higher id first on a tie.
Result<std::vector<DebtView>> build_debt_items(std::vector<Debt> rows, Date today);

// Every debt of the book in display order with the four totals; reads only.
Result<DebtList> load_debt_list(Connection& connection, std::int64_t book_id, Date today);

// --- operations ---------------------------------------------------------------

struct NewSettlement {
  std::string amount;  // as typed
  std::optional<std::int64_t> account_id;
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
};

struct DebtUpdate {
  std::optional<std::int64_t> account_id;
  std::string amount;  // as typed
  std::optional<std::string> description;
  Date date;
  std::optional<Date> due_date;  // none clears it
};

struct WriteOffInput {
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
  Date date;
};

// One of the book's own cash or bank accounts (not a system account) in its
// base currency: account_required, account_not_found, invalid_account_kind,
// debt_needs_base_account. An archived account passes.
Result<AccountRef> require_base_account(Connection& connection, const Book& book,
                                        std::optional<std::int64_t> account_id);

// The opening entry of a debt of the origin LENT, BORROWED, OLD_RECEIVABLE or
// OLD_PAYABLE (invalid_debt_origin otherwise). May create the book's system
// receivable or payable account, so it runs inside the caller's unit of work.
Result<EntryDraft> debt_entry_draft(Connection& connection, const Book& book, std::string_view origin,
                                    std::int64_t party_id, Amount amount, Date date,
                                    std::optional<std::string_view> description,
                                    std::optional<std::int64_t> account_id);

// Revises the opening entry of a debt of the debt form and sets its due date.
Status edit_debt(Connection& connection, std::int64_t book_id, std::int64_t debt_id, const DebtUpdate& input);

// A collection of a receivable or a payment of a payable, at most what remains.
Result<PostingResult> post_debt_settlement(Connection& connection, std::int64_t book_id, std::int64_t debt_id,
                                           const NewSettlement& input);

// Writes off all that remains of a receivable to the bad-debt account.
Result<PostingResult> post_debt_write_off(Connection& connection, std::int64_t book_id, std::int64_t debt_id,
                                          const WriteOffInput& input);

}  // namespace ov
