// Income and expense transactions: posting, reading back for the form,
// correcting, refunding, and debts recorded on their own or on credit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/ledger/posting.h"
#include "services/ledger/posting_reads.h"
#include "services/ledger/records.h"
#include "storage/repo/books.h"
#include "storage/repo/ledger_volume.h"

namespace ov {

class Connection;

struct TransactionVat {
  std::string rate_percent;
  bool deductible = false;

  bool operator==(const TransactionVat&) const = default;
};

// What the transaction form shows of one income or expense entry.
struct TransactionDetail {
  std::int64_t id = 0;
  bool income = false;
  Date date;
  std::optional<std::string> description;
  std::string amount_text;  // the money line's amount in its account's currency
  std::int64_t category_id = 0;
  std::int64_t account_id = 0;
  std::optional<std::string> rate_text;
  std::optional<TransactionVat> vat;
  std::int64_t revision = 1;
  bool editable = false;
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> activity_id;
  bool deferred = false;
  std::optional<Date> due_date;
  std::int64_t installments = 1;
  Amount refunded = 0;  // base currency
  std::string refundable_text;
  bool can_refund = false;
  std::string refund_currency;
  bool refund_account_fixed = false;
  std::optional<std::string> refund_open_text;
  std::optional<std::string> refund_paid_text;

  bool operator==(const TransactionDetail&) const = default;
};

// Posts an income (income set) or expense with its category, optional VAT
// and money lines, or on credit against the book's receivables or payables.
Result<PostingResult> post_transaction(Connection& connection, std::int64_t book_id, bool income,
                                       const NewTransaction& input);

// Posts a run of income and expense transactions of one book inside the
// caller's unit of work (an import's rows), each exactly as post_transaction
// posts it, while reading the book, every account the rows name and every
// currency's digits once for the run and keeping the ledger volume in
// memory. finish() stores the volume and must succeed before the unit
// commits; nothing else may post to the database while the run lasts.
class TransactionRun {
 public:
  static Result<TransactionRun> start(Connection& connection, std::int64_t book_id);
  TransactionRun(TransactionRun&&) noexcept;
  TransactionRun& operator=(TransactionRun&&) = delete;
  ~TransactionRun();

  Result<PostingResult> post(bool income, const NewTransaction& input);
  // currency_minor_digits, read once for the run.
  Result<MinorDigits> minor_digits(std::string_view currency_code);
  Status finish();

 private:
  TransactionRun(Book book, PostingReads reads, PendingLedgerVolume volume);
  Book book_;
  PostingReads reads_;
  PendingLedgerVolume volume_;
};

Result<TransactionDetail> load_transaction(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// Rebuilds a posted income or expense from the input and revises it; the
// kind, the deferred choice and a debt's party stay as they are.
Status revise_transaction(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                          const NewTransaction& input);

// Posts a REFUND of part or all of an income or expense.
Result<PostingResult> create_refund(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                    const NewRefund& input);

// A debt or receivable: sales and purchases on credit go through the
// transaction service, the other origins post their own opening entry.
Result<PostingResult> create_debt(Connection& connection, std::int64_t book_id, const NewDebt& input);

}  // namespace ov
