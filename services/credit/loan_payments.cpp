// Paying a loan: one instalment at a time (interest, then tax, then
// principal) or all at once by closing it early; each payment is one posted
// entry with the row that says how it applies to the loan.
#include <algorithm>
#include <string>
#include <utility>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "services/credit/checked_math.h"
#include "services/credit/earlier_request.h"
#include "services/credit/debts.h"
#include "services/credit/loans.h"
#include "services/ledger/refs.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using credit::add_checked;
using credit::earlier_entry;
using credit::sub_checked;

AppError must_be_positive() { return AppError::validation("amount_must_be_positive"); }
AppError loan_already_closed() { return AppError::business_rule("loan_already_closed"); }

struct BookAmounts {
  Book book;
  MinorDigits digits = 0;
};

Result<BookAmounts> book_amounts(Connection& connection, std::int64_t book_id) {
  BookAmounts out;
  out.book = OV_TRY(load_book(connection, book_id));
  out.digits = OV_TRY(currency_minor_digits(connection, out.book.base_currency));
  return out;
}

Result<Amount> parse_positive(std::string_view text, MinorDigits digits) {
  const Amount amount = OV_TRY(parse_amount(text, digits)).minor;
  if (amount <= 0) return fail(must_be_positive());
  return amount;
}

// Blank is 0; the sign is the caller's to test.
Result<Amount> parse_fee(const std::optional<std::string>& text, MinorDigits digits) {
  const auto typed = non_empty_trimmed(text);
  if (!typed) return Amount{0};
  return OV_TRY(parse_amount(*typed, digits)).minor;
}

// The key was looked up inside this unit of work, so posting can only give
// a new entry; anything else must not get a payment row tied to it.
Result<PostingResult> post_payment_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                         const std::optional<std::string>& key) {
  const PostingResult posted = OV_TRY(post_entry(connection, book_id, draft, key));
  if (posted.duplicate) return fail(AppError::business_rule("duplicate_request"));
  return posted;
}

}  // namespace

Result<LoanExpenseAccounts> ensure_loan_expense_accounts(Connection& connection, std::int64_t book_id) {
  LoanExpenseAccounts accounts;
  accounts.interest =
      OV_TRY(ensure_system_account(connection, book_id, AccountSubtype::Interest, kLoanInterestAccountName));
  accounts.fees = OV_TRY(ensure_system_account(connection, book_id, AccountSubtype::LoanFees, kLoanFeesAccountName));
  return accounts;
}

Result<PostingResult> post_loan_installment_payment(Connection& connection, std::int64_t book_id,
                                                    std::int64_t loan_id, const LoanPaymentInput& input) {
  const BookAmounts books = OV_TRY(book_amounts(connection, book_id));
  const Amount amount = OV_TRY(parse_positive(input.amount, books.digits));
  const Amount extra_fee = OV_TRY(parse_fee(input.extra_fee, books.digits));
  if (extra_fee < 0) return fail(must_be_positive());

  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (const auto earlier = OV_TRY(earlier_entry(connection, book_id, input.idempotency_key)))
      return PostingResult{.entry_id = *earlier, .duplicate = true};
    const LoanSchedule schedule = OV_TRY(build_loan_schedule(connection, books.book, loan_id, input.date));
    if (schedule.early_closed) return fail(loan_already_closed());
    const auto found = std::ranges::find(schedule.installments, input.installment_id,
                                         [](const InstallmentProgress& p) { return p.installment.id; });
    if (found == schedule.installments.end()) return fail(AppError::business_rule("installment_not_found"));
    const LoanInstallment& installment = found->installment;

    const Amount interest_left = OV_TRY(sub_checked(installment.interest, found->paid_interest));
    const Amount tax_left = OV_TRY(sub_checked(installment.tax, found->paid_tax));
    const Amount principal_left = OV_TRY(sub_checked(installment.principal, found->paid_principal));
    const Amount left = OV_TRY(add_checked(OV_TRY(add_checked(interest_left, tax_left)), principal_left));
    if (amount > left) return fail(AppError::business_rule("payment_exceeds_remaining"));
    const Amount interest_part = std::min(amount, interest_left);
    const Amount tax_part = std::min(OV_TRY(sub_checked(amount, interest_part)), tax_left);
    const Amount principal_part = OV_TRY(sub_checked(OV_TRY(sub_checked(amount, interest_part)), tax_part));

    const AccountRef paying = OV_TRY(require_base_account(connection, books.book, input.account_id));
    const AccountRef loan_account = OV_TRY(load_account_ref(connection, book_id, schedule.loan.account_id));
    const LoanExpenseAccounts expenses = OV_TRY(ensure_loan_expense_accounts(connection, book_id));
    const Amount fees_line = OV_TRY(add_checked(tax_part, extra_fee));
    EntryDraft draft = OV_TRY(loan_installment_draft(input.date, paying, loan_account, expenses.interest,
                                                     expenses.fees, principal_part, interest_part, fees_line));
    draft = EntryDraft::with_description(
        std::move(draft), schedule.loan.name + " · " + std::to_string(installment.seq) + ". taksit");
    const PostingResult posted = OV_TRY(post_payment_entry(connection, book_id, draft, input.idempotency_key));
    OV_TRY(insert_loan_payment(connection, book_id, loan_id,
                               LoanPayment{.entry_id = posted.entry_id,
                                           .date = input.date,
                                           .installment_id = installment.id,
                                           .principal = principal_part,
                                           .interest = interest_part,
                                           .tax = tax_part,
                                           .fee = extra_fee}));
    return posted;
  });
}

Result<PostingResult> post_loan_payoff(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                                       const LoanPayoffInput& input) {
  const BookAmounts books = OV_TRY(book_amounts(connection, book_id));
  const Amount amount = OV_TRY(parse_positive(input.amount, books.digits));
  const Amount fee = OV_TRY(parse_fee(input.fee, books.digits));

  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (const auto earlier = OV_TRY(earlier_entry(connection, book_id, input.idempotency_key)))
      return PostingResult{.entry_id = *earlier, .duplicate = true};
    const LoanSchedule schedule = OV_TRY(build_loan_schedule(connection, books.book, loan_id, input.date));
    const Amount principal = schedule.summary.balance;
    if (principal <= 0 || schedule.summary.closed) return fail(loan_already_closed());

    const AccountRef paying = OV_TRY(require_base_account(connection, books.book, input.account_id));
    const AccountRef loan_account = OV_TRY(load_account_ref(connection, book_id, schedule.loan.account_id));
    const LoanExpenseAccounts expenses = OV_TRY(ensure_loan_expense_accounts(connection, book_id));
    const AccountRef adjustment = OV_TRY(load_system_account_ref(connection, book_id, AccountSubtype::Adjustment));
    // The builder refuses a negative fee or one above the amount first.
    EntryDraft draft = OV_TRY(loan_payoff_draft(input.date, paying, loan_account, expenses.interest, expenses.fees,
                                                adjustment, principal, amount, fee));
    const Amount difference = OV_TRY(sub_checked(OV_TRY(sub_checked(amount, principal)), fee));
    draft = EntryDraft::with_description(std::move(draft), schedule.loan.name + " · erken kapatma");
    const PostingResult posted = OV_TRY(post_payment_entry(connection, book_id, draft, input.idempotency_key));
    OV_TRY(insert_loan_payment(connection, book_id, loan_id,
                               LoanPayment{.entry_id = posted.entry_id,
                                           .date = input.date,
                                           .installment_id = std::nullopt,
                                           .principal = principal,
                                           .interest = std::max<Amount>(difference, 0),
                                           .tax = 0,
                                           .fee = fee}));
    return posted;
  });
}

Result<Amount> parse_optional_amount(Connection& connection, std::string_view currency,
                                     const std::optional<std::string>& text, Amount default_amount) {
  const auto typed = non_empty_trimmed(text);
  if (!typed) return default_amount;
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, currency));
  const Amount amount = OV_TRY(parse_amount(*typed, digits)).minor;
  if (amount < 0) return fail(must_be_positive());
  return amount;
}

AppError installment_principal_fixed_error(Connection& connection, std::string_view currency,
                                           const LoanInstallment& installment) {
  const auto digits = currency_minor_digits(connection, currency);
  const std::string principal = digits ? format_amount(installment.principal, *digits) : std::string();
  return with_param(AppError::business_rule("installment_principal_fixed"), "principal", principal);
}

}  // namespace ov
