// Creating a loan: its own LOAN account, the entry that brings the debt into
// the books (a drawdown or an opening balance) and the stored plan, all in
// one unit of work.
#include <string>
#include <utility>

#include "core/entry_builders.h"
#include "services/credit/debts.h"
#include "services/credit/loans.h"
#include "services/ledger/accounts.h"
#include "services/ledger/names.h"
#include "services/ledger/refs.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

Result<EntryDraft> opening_draft(Connection& connection, const Book& book, const LoanTerms& terms,
                                 const NewLoanInput& input, const AccountRef& loan_account, Date today) {
  if (terms.calculated && input.account_id) {
    const AccountRef receiving = OV_TRY(require_base_account(connection, book, input.account_id));
    const AccountRef fees =
        OV_TRY(ensure_system_account(connection, book.id, AccountSubtype::LoanFees, kLoanFeesAccountName));
    const std::optional<AccountRef> fee_account = terms.fee >= 1 ? std::optional(fees) : std::nullopt;
    return loan_drawdown_draft(today, receiving, loan_account, terms.amount, fee_account, terms.fee);
  }
  if (terms.fee > 0) return fail(AppError::validation("loan_fee_needs_account"));
  const AccountRef opening = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::Opening));
  OpeningBalanceInput balance;
  balance.account = loan_account;
  balance.amount = terms.amount;
  return opening_entry_draft(today, balance, opening);
}

// The loan an earlier request with the same key created; a key that an
// unrelated entry bears must not tie this loan to that entry.
Result<std::optional<std::int64_t>> loan_of_earlier_request(Connection& connection, std::int64_t book_id,
                                                            const std::optional<std::string>& key) {
  if (!key) return std::optional<std::int64_t>();
  const auto entry = OV_TRY(find_entry_by_idempotency_key(connection, book_id, *key));
  if (!entry) return std::optional<std::int64_t>();
  const auto loan = OV_TRY(loan_id_by_open_entry(connection, *entry));
  if (!loan) return fail(AppError::business_rule("duplicate_request"));
  return loan;
}

}  // namespace

Result<LoanSummary> create_loan(Connection& connection, std::int64_t book_id, const NewLoanInput& input, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::string name = OV_TRY(checked_name(input.name, kMaxLoanNameChars));
  const LoanTerms terms = OV_TRY(compute_loan_terms(connection, book.base_currency, input));

  const std::int64_t loan_id = OV_TRY(unit_of_work(connection, [&]() -> Result<std::int64_t> {
    if (const auto earlier = OV_TRY(loan_of_earlier_request(connection, book_id, input.idempotency_key)))
      return *earlier;
    const RegisteredAccount account =
        OV_TRY(register_account(connection, book_id, AccountSubtype::Loan, "Kredi: " + name));
    EntryDraft draft = OV_TRY(opening_draft(connection, book, terms, input, account.ref, today));
    draft = EntryDraft::with_description(std::move(draft), name);
    const PostingResult posted = OV_TRY(post_entry(connection, book_id, draft, input.idempotency_key));
    if (posted.duplicate) return fail(AppError::business_rule("duplicate_request"));

    NewLoan row;
    row.account_id = account.id;
    row.open_entry_id = posted.entry_id;
    row.name = name;
    row.calculated = terms.calculated;
    row.amount = terms.amount;
    row.rate_micro = terms.rate_micro;
    row.tax1_micro = terms.tax1_micro;
    row.tax2_micro = terms.tax2_micro;
    row.term_count = static_cast<std::int64_t>(input.term_count);
    row.first_due = input.first_due;
    const std::int64_t id = OV_TRY(insert_loan(connection, book_id, row));
    for (const PlannedInstallment& planned : terms.installments)
      OV_TRY(insert_loan_installment(connection, book_id, id,
                                     LoanInstallment{.id = 0,
                                                     .seq = planned.seq,
                                                     .due_date = planned.due_date,
                                                     .principal = planned.principal,
                                                     .interest = planned.interest,
                                                     .tax = planned.tax}));
    return id;
  }));
  return OV_TRY(build_loan_schedule(connection, book, loan_id, today)).summary;
}

}  // namespace ov
