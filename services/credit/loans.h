// Loans: the terms of a new loan and their preview, creating a loan with its
// own account, opening entry and stored plan, the schedule computed from the
// posted payments, instalment payments, the early closing, and the helpers of
// editing a plan row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/error.h"
#include "core/money.h"
#include "services/ledger/posting.h"
#include "storage/repo/debts_loans.h"

namespace ov {

class Connection;
struct Book;

// The names the book's system accounts of loan costs are created under.
inline constexpr std::string_view kLoanInterestAccountName = "Kredi faizi";
inline constexpr std::string_view kLoanFeesAccountName = "Kredi vergi ve masrafı";

inline constexpr std::size_t kMaxLoanNameChars = 50;

// The loan form, for the preview and for creating the loan. Amounts, rates
// and the fee are the texts as typed; percents allow 4 decimals.
struct NewLoanInput {
  std::string mode;  // "CALCULATED" or "MANUAL", exactly
  std::string name;
  std::optional<std::string> amount;  // the principal of a calculated loan
  std::uint64_t term_count = 0;       // 1..600 monthly instalments
  Date first_due;
  std::optional<std::string> rate_percent;  // monthly
  std::optional<std::string> tax1_percent;  // on the interest
  std::optional<std::string> tax2_percent;
  std::optional<std::string> fee;                 // one-off, calculated loans only
  std::optional<std::string> installment_amount;  // manual loans only
  std::optional<std::int64_t> account_id;         // receives a calculated loan's money
  std::optional<std::string> idempotency_key;
};

// One instalment of the plan; its payment is principal + interest + tax.
struct PlannedInstallment {
  std::int64_t seq = 0;  // 1-based
  Date due_date;
  Amount principal = 0;
  Amount interest = 0;
  Amount tax = 0;

  bool operator==(const PlannedInstallment&) const = default;
};

struct LoanTerms {
  std::optional<Micro> rate_micro;  // present exactly for a calculated loan
  std::vector<PlannedInstallment> installments;
  // A calculated loan's principal; a manual loan's payments still to make.
  Amount amount = 0;
  Micro tax1_micro = 0;
  Micro tax2_micro = 0;
  Amount fee = 0;
  bool calculated = false;
};

struct LoanPreview {
  std::string currency;
  Amount payment = 0;  // of the first instalment
  Amount last_payment = 0;
  Amount total_payment = 0;
  std::optional<Amount> total_cost;  // interest and tax; calculated loans only
  Date last_due;

  bool operator==(const LoanPreview&) const = default;
};

// A percent text with at most 4 decimals, 0 to 100, as millionths;
// invalid_interest_rate for anything else.
Result<Micro> parse_rate_percent(std::string_view text);
// An absent or blank text is 0.
Result<Micro> parse_optional_rate_percent(const std::optional<std::string>& text);

// The checked terms and plan of the form, amounts read in the currency's
// digits. A plan with an instalment of nothing to pay is invalid_loan_terms.
Result<LoanTerms> compute_loan_terms(Connection& connection, std::string_view currency, const NewLoanInput& input);
Result<LoanPreview> compute_loan_preview(Connection& connection, std::int64_t book_id, const NewLoanInput& input);

// --- schedule and views --------------------------------------------------------

enum class InstallmentStatus : std::uint8_t { Paid, Partial, Overdue, Due, Cancelled };
// "PAID", "PARTIAL", "OVERDUE", "DUE", "CANCELLED".
std::string_view as_str(InstallmentStatus status);

struct LoanScheduleRow {
  std::int64_t id = 0;
  std::int64_t seq = 0;
  Date due_date;
  Amount payment = 0;
  Amount principal = 0;
  Amount interest = 0;
  Amount tax = 0;
  Amount paid = 0;       // principal, interest and tax paid on it; fees left out
  Amount remaining = 0;  // never below 0
  InstallmentStatus status = InstallmentStatus::Due;
  bool editable = false;
  std::string remaining_text;
  std::string payment_text;
  std::string interest_text;
  std::string tax_text;

  bool operator==(const LoanScheduleRow&) const = default;
};

struct LoanSummary {
  std::int64_t id = 0;
  std::string name;
  bool calculated = false;
  Amount amount = 0;
  Amount remaining = 0;  // over the open rows; 0 once closed
  Amount balance = 0;    // the debt booked on the loan's account
  std::int64_t paid_count = 0;
  std::int64_t term_count = 0;
  std::optional<std::int64_t> next_installment_id;
  std::optional<Date> next_due;
  Amount next_amount = 0;
  bool overdue = false;
  bool closed = false;
  std::int64_t open_entry_id = 0;

  bool operator==(const LoanSummary&) const = default;
};

// One stored instalment with what its posted payments have covered.
struct InstallmentProgress {
  LoanInstallment installment;
  Amount paid_principal = 0;
  Amount paid_interest = 0;
  Amount paid_tax = 0;
};

struct LoanSchedule {
  Loan loan;
  LoanSummary summary;
  std::vector<LoanScheduleRow> rows;  // by seq
  std::vector<LoanPayment> payments;  // posted ones, oldest first
  std::vector<InstallmentProgress> installments;  // by seq
  bool early_closed = false;
};

struct LoanPaymentItem {
  std::int64_t id = 0;  // the payment's entry
  Date date;
  Amount amount = 0;  // principal + interest + tax + fee
  std::optional<std::int64_t> seq;

  bool operator==(const LoanPaymentItem&) const = default;
};

struct LoanDetail {
  LoanSummary loan;
  std::vector<LoanScheduleRow> installments;
  std::vector<LoanPaymentItem> payments;  // newest first
  std::optional<std::string> rate_text;   // the monthly percent, "1,25"
  std::string balance_text;               // a negative balance reads as zero

  bool operator==(const LoanDetail&) const = default;
};

// Computes the loan's state at the reference date from its stored plan and
// its posted payments; loan_not_found when the opening entry is not posted.
Result<LoanSchedule> build_loan_schedule(Connection& connection, const Book& book, std::int64_t loan_id,
                                         Date reference);
Result<LoanDetail> load_loan_detail(Connection& connection, std::int64_t book_id, std::int64_t loan_id, Date today);
// Open loans first, each group by id.
Result<std::vector<LoanSummary>> load_loan_list(Connection& connection, std::int64_t book_id, Date today);
std::int64_t count_paid_installments(std::span<const LoanScheduleRow> rows);

// --- creation ----------------------------------------------------------------------

// The loan with its own LOAN account, its opening entry dated today (a
// drawdown into the receiving account, or an opening balance) and its plan.
// A key already used by an entry that opened no loan is duplicate_request.
Result<LoanSummary> create_loan(Connection& connection, std::int64_t book_id, const NewLoanInput& input, Date today);

// --- payments ----------------------------------------------------------------------

struct LoanPaymentInput {
  std::int64_t installment_id = 0;
  std::string amount;                    // as typed
  std::optional<std::string> extra_fee;  // a charge outside the plan
  std::optional<std::int64_t> account_id;
  Date date;
  std::optional<std::string> idempotency_key;
};

struct LoanPayoffInput {
  std::string amount;  // all that is paid, the fee included
  std::optional<std::string> fee;
  std::optional<std::int64_t> account_id;
  Date date;
  std::optional<std::string> idempotency_key;
};

struct LoanExpenseAccounts {
  AccountRef interest;  // "Kredi faizi"
  AccountRef fees;      // "Kredi vergi ve masrafı"
};

// Pays all or part of one instalment: interest first, then tax, then principal.
Result<PostingResult> post_loan_installment_payment(Connection& connection, std::int64_t book_id,
                                                    std::int64_t loan_id, const LoanPaymentInput& input);
// Closes the loan with one payment that clears its whole booked debt.
Result<PostingResult> post_loan_payoff(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                                       const LoanPayoffInput& input);
// Creates either account on first use, so it runs inside a unit of work.
Result<LoanExpenseAccounts> ensure_loan_expense_accounts(Connection& connection, std::int64_t book_id);

// --- editing a plan row -----------------------------------------------------------

// The default for an absent or blank text; 0 or more otherwise.
Result<Amount> parse_optional_amount(Connection& connection, std::string_view currency,
                                     const std::optional<std::string>& text, Amount default_amount);
// installment_principal_fixed with the row's principal as text (empty when
// the currency cannot be read).
AppError installment_principal_fixed_error(Connection& connection, std::string_view currency,
                                           const LoanInstallment& installment);

}  // namespace ov
