// The shared statements on debts and loans: debts with what has been paid,
// written off and refunded (summed from posted follow-up entries at every
// read), the refund sums and follow-up counts of an entry, and loans with
// their plan rows and payments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;

// One receivable or payable line of a posted entry that opened a debt.
struct Debt {
  std::int64_t id = 0;  // the opening entry
  Date date;
  EntryKind kind = EntryKind::ReceivableNew;
  std::optional<std::string> description;
  std::int64_t party_id = 0;
  std::string party_name;
  std::optional<Date> due_date;
  bool receivable = false;  // false: the line is on a PAYABLE account
  // All four are absolute values.
  std::int64_t amount = 0;
  std::int64_t paid = 0;
  std::int64_t written_off = 0;
  std::int64_t refunded = 0;

  bool operator==(const Debt&) const = default;
};

// One cash or bank line of a posted collection or payment of a debt.
struct DebtSettlement {
  std::int64_t id = 0;  // the settling entry
  Date date;
  std::int64_t amount = 0;  // absolute
  std::string account_name;

  bool operator==(const DebtSettlement&) const = default;
};

// One receivable line of a posted write-off of a debt.
struct DebtWriteOff {
  std::int64_t id = 0;
  Date date;
  std::int64_t amount = 0;  // absolute

  bool operator==(const DebtWriteOff&) const = default;
};

struct Loan {
  std::int64_t id = 0;
  std::int64_t account_id = 0;  // the loan's own LOAN account
  std::int64_t open_entry_id = 0;
  std::string name;
  bool calculated = false;
  std::int64_t amount = 0;  // for a manual loan: the payments still to make
  std::optional<std::int64_t> rate_micro;  // per period; present exactly for calculated loans
  std::int64_t tax1_micro = 0;
  std::int64_t tax2_micro = 0;
  std::int64_t term_count = 0;
  Date first_due;

  bool operator==(const Loan&) const = default;
};

// The values of a new loan row; the name is stored trimmed.
struct NewLoan {
  std::int64_t account_id = 0;
  std::int64_t open_entry_id = 0;
  std::string name;
  bool calculated = false;
  std::int64_t amount = 0;
  std::optional<std::int64_t> rate_micro;
  std::int64_t tax1_micro = 0;
  std::int64_t tax2_micro = 0;
  std::int64_t term_count = 0;
  Date first_due;
};

// One plan row: the instalment is principal + interest + tax.
struct LoanInstallment {
  std::int64_t id = 0;
  std::int64_t seq = 0;  // 1-based
  Date due_date;
  std::int64_t principal = 0;
  std::int64_t interest = 0;
  std::int64_t tax = 0;

  bool operator==(const LoanInstallment&) const = default;
};

// How one payment entry was applied to a loan.
struct LoanPayment {
  std::int64_t entry_id = 0;
  Date date;  // the entry's date; read, never written
  std::optional<std::int64_t> installment_id;  // absent: the loan was closed early
  std::int64_t principal = 0;
  std::int64_t interest = 0;
  std::int64_t tax = 0;
  std::int64_t fee = 0;  // out-of-plan charge or late interest

  bool operator==(const LoanPayment&) const = default;
};

// --- debts ------------------------------------------------------------------

// debt_not_found when the opening entry is not posted, belongs to another
// book, or its line carries no party.
Result<Debt> load_debt(Connection& connection, std::int64_t book_id, std::int64_t debt_id);
// Newest first (date, then id, both descending); every party when none is given.
Result<std::vector<Debt>> query_debts(Connection& connection, std::int64_t book_id,
                                      std::optional<std::int64_t> party_id);
Result<bool> debt_exists(Connection& connection, std::int64_t entry_id);
// Creates the debt row on first use, afterwards replaces its due date (also
// with none); the row's book never changes.
Status upsert_debt_due_date(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                            std::optional<Date> due_date);
Result<std::vector<DebtSettlement>> list_debt_settlements(Connection& connection, std::int64_t book_id,
                                                          std::int64_t debt_id);
Result<std::vector<DebtWriteOff>> list_debt_write_offs(Connection& connection, std::int64_t book_id,
                                                       std::int64_t debt_id);

// --- follow-up sums and counts ------------------------------------------------

// The debit side of the entry's posted refunds, less any realized loss line.
Result<std::int64_t> refunded_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
// Absolute foreign amounts of the posted refunds' lines on one account.
Result<std::int64_t> refunded_foreign_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                             std::int64_t account_id);
// Absolute values of the posted refunds' receivable and payable lines.
Result<std::int64_t> refunded_debt_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
// How many posted entries of the given kinds point at the entry.
Result<std::int64_t> related_entry_kinds(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                         std::span<const EntryKind> kinds);

// --- loans ------------------------------------------------------------------

// loan_not_found also when the drawdown entry is not posted.
Result<Loan> load_loan(Connection& connection, std::int64_t book_id, std::int64_t loan_id);
// Loans with a posted drawdown, by id.
Result<std::vector<Loan>> query_loans(Connection& connection, std::int64_t book_id);
Result<std::int64_t> insert_loan(Connection& connection, std::int64_t book_id, const NewLoan& loan,
                                 const Clock& clock = system_clock());
// An id that matches no row is success.
Status set_loan_amount(Connection& connection, std::int64_t loan_id, std::int64_t amount);
Result<std::optional<std::int64_t>> loan_id_by_open_entry(Connection& connection, std::int64_t entry_id);

// By seq.
Result<std::vector<LoanInstallment>> list_loan_installments(Connection& connection, std::int64_t loan_id);
// Both carry the parts' planned volume and refuse a plan beyond the bound
// with amount_overflow, inside the caller's unit of work.
// The row's id is not used; returns the new one.
Result<std::int64_t> insert_loan_installment(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                                             const LoanInstallment& installment);
// Rewrites due date and parts (never seq); installment_not_found when the
// row does not exist or belongs to another loan.
Status update_installment(Connection& connection, std::int64_t loan_id, const LoanInstallment& installment);

// The payment's date is not used.
Status insert_loan_payment(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                           const LoanPayment& payment);
// Payments whose entry is posted, oldest first.
Result<std::vector<LoanPayment>> list_loan_payments(Connection& connection, std::int64_t loan_id);

}  // namespace ov
