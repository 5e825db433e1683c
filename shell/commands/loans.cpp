// Loan commands: the list, the form's preview, a new loan, one loan with its
// plan and payments, paying an instalment, closing a loan early and
// correcting one unpaid instalment of the plan.
#include "shell/commands/registry_parts.h"

#include <algorithm>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "core/money.h"
#include "services/credit/loans.h"
#include "services/ledger/posting.h"
#include "services/ledger/refs.h"
#include "shell/dispatch/frame.h"
#include "shell/records/credit_records.h"
#include "shell/records/ledger_replies.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/debts_loans.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using namespace records;

constexpr FrameOptions kPreview{.guarded = true, .log_failure = false};
constexpr std::string_view kPlanCorrected = "taksit planı düzeltildi";

std::string write_loan_preview(const LoanPreview& p) {
  json::Writer w;
  w.begin_object()
      .key("currency").string(p.currency)
      .key("payment").money(p.payment)
      .key("lastPayment").money(p.last_payment)
      .key("totalPayment").money(p.total_payment)
      .key("totalCost").optional_money(p.total_cost)
      .key("lastDue");
  write_date(w, p.last_due);
  w.end_object();
  return w.take();
}

void write_schedule_row(json::Writer& w, const LoanScheduleRow& r) {
  w.begin_object()
      .key("id").integer(r.id)
      .key("seq").integer(r.seq)
      .key("dueDate");
  write_date(w, r.due_date);
  w.key("payment").money(r.payment)
      .key("principal").money(r.principal)
      .key("interest").money(r.interest)
      .key("tax").money(r.tax)
      .key("paid").money(r.paid)
      .key("remaining").money(r.remaining)
      .key("status").string(as_str(r.status))
      .key("remainingText").string(r.remaining_text)
      .key("editable").boolean(r.editable)
      .key("paymentText").string(r.payment_text)
      .key("interestText").string(r.interest_text)
      .key("taxText").string(r.tax_text)
      .end_object();
}

std::string write_loan_detail(const LoanDetail& d) {
  json::Writer w;
  w.begin_object().key("loan");
  write_loan_summary(w, d.loan);
  w.key("installments").begin_array();
  for (const LoanScheduleRow& r : d.installments) write_schedule_row(w, r);
  w.end_array().key("payments").begin_array();
  for (const LoanPaymentItem& p : d.payments) {
    w.begin_object().key("id").integer(p.id).key("date");
    write_date(w, p.date);
    w.key("amount").money(p.amount).key("seq").optional_integer(p.seq).end_object();
  }
  w.end_array()
      .key("rateText").optional_string(d.rate_text)
      .key("balanceText").string(d.balance_text)
      .end_object();
  return w.take();
}

void list_loans(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_loan_summaries(OV_TRY(load_loan_list(c, book_id, today)));
  });
}

void preview_loan(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_loan));
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        return write_loan_preview(OV_TRY(compute_loan_preview(c, book_id, input)));
      },
      kPreview);
}

void add_loan(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_loan));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_loan_summary(OV_TRY(create_loan(c, book_id, input, today)));
  });
}

void get_loan(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(loan_id, args->i64("loanId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_loan_detail(OV_TRY(load_loan_detail(c, book_id, loan_id, today)));
  });
}

void pay_loan_installment(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(loan_id, args->i64("loanId"));
  OV_ARG(input, args->record("input", read_loan_payment_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(post_loan_installment_payment(c, book_id, loan_id, input)));
  });
}

void pay_off_loan(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(loan_id, args->i64("loanId"));
  OV_ARG(input, args->record("input", read_loan_payoff_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(post_loan_payoff(c, book_id, loan_id, input)));
  });
}

// --- correcting one instalment ------------------------------------------------

// Principal, interest and tax paid on the row; fees are not part of the plan.
Result<Amount> paid_on(const InstallmentProgress& p) {
  return checked_add(OV_TRY(checked_add(p.paid_principal, p.paid_interest)), p.paid_tax);
}

// A calculated loan keeps the sum of its principals: what the edited row
// gains or loses in principal, the last row of the plan gives or takes.
Status correct_calculated(Connection& c, const Book& book, const LoanSchedule& schedule,
                          const InstallmentProgress& edited, const InstallmentUpdate& input, Amount amount) {
  const LoanInstallment& row = edited.installment;
  const Amount interest = OV_TRY(parse_optional_amount(c, book.base_currency, input.interest, row.interest));
  const Amount tax = OV_TRY(parse_optional_amount(c, book.base_currency, input.tax, row.tax));
  const Amount principal = OV_TRY(checked_sub(OV_TRY(checked_sub(amount, interest)), tax));
  if (principal < 0) return fail(AppError::business_rule("installment_breakdown_invalid"));

  if (principal != row.principal) {
    const InstallmentProgress& last = schedule.installments.back();
    if (last.installment.id == row.id || OV_TRY(paid_on(last)) > 0)
      return fail(installment_principal_fixed_error(c, book.base_currency, row));
    const Amount moved = OV_TRY(checked_sub(row.principal, principal));
    LoanInstallment balanced = last.installment;
    balanced.principal = OV_TRY(checked_add(last.installment.principal, moved));
    if (balanced.principal < 0) return fail(AppError::business_rule("installment_exceeds_balance"));
    const Amount total = OV_TRY(checked_add(OV_TRY(checked_add(balanced.principal, balanced.interest)), balanced.tax));
    if (total < 1) return fail(AppError::business_rule("installment_exceeds_balance"));
    OV_TRY(update_installment(c, schedule.loan.id, balanced));
  }

  LoanInstallment changed = row;
  changed.due_date = input.due_date;
  changed.principal = principal;
  changed.interest = interest;
  changed.tax = tax;
  return update_installment(c, schedule.loan.id, changed);
}

// A manual loan's instalment is all principal, so a new amount changes what
// the loan owes and the opening entry is revised to the new total.
Status correct_manual(Connection& c, const Book& book, const LoanSchedule& schedule,
                      const InstallmentProgress& edited, const InstallmentUpdate& input, Amount amount) {
  const Loan& loan = schedule.loan;
  LoanInstallment changed = edited.installment;
  changed.due_date = input.due_date;
  changed.principal = amount;
  OV_TRY(update_installment(c, loan.id, changed));
  const Amount previous = edited.installment.principal;
  if (amount == previous) return {};

  const Amount total = OV_TRY(checked_add(loan.amount, OV_TRY(checked_sub(amount, previous))));
  const StoredEntry opening_entry = OV_TRY(load_entry(c, book.id, loan.open_entry_id));
  OpeningBalanceInput balance;
  balance.account = OV_TRY(load_account_ref(c, book.id, loan.account_id));
  balance.amount = total;
  const AccountRef opening = OV_TRY(load_system_account_ref(c, book.id, AccountSubtype::Opening));
  EntryDraft draft = OV_TRY(opening_entry_draft(opening_entry.date, balance, opening));
  draft = EntryDraft::with_description(std::move(draft), loan.name);
  OV_TRY(revise_entry(c, book.id, loan.open_entry_id, draft, kPlanCorrected));
  return set_loan_amount(c, loan.id, total);
}

Result<LoanDetail> correct_installment(Connection& c, std::int64_t book_id, std::int64_t loan_id,
                                       const InstallmentUpdate& input, Date today) {
  const Book book = OV_TRY(load_book(c, book_id));
  const MinorDigits digits = OV_TRY(currency_minor_digits(c, book.base_currency));
  const Amount amount = OV_TRY(parse_amount(input.amount, digits)).minor;
  if (amount <= 0) return fail(AppError::validation("amount_must_be_positive"));

  // The reply is read inside the unit of work: a reply that cannot be built
  // leaves the plan as it was instead of reporting a failure of a change
  // that was in fact stored.
  return unit_of_work(c, [&]() -> Result<LoanDetail> {
    const LoanSchedule schedule = OV_TRY(build_loan_schedule(c, book, loan_id, today));
    const bool open = std::ranges::any_of(schedule.rows, [](const LoanScheduleRow& r) { return r.remaining >= 1; });
    if (schedule.early_closed || !open) return fail(AppError::business_rule("loan_already_closed"));
    const auto edited = std::ranges::find(schedule.installments, input.installment_id,
                                          [](const InstallmentProgress& p) { return p.installment.id; });
    if (edited == schedule.installments.end()) return fail(AppError::business_rule("installment_not_found"));
    if (OV_TRY(paid_on(*edited)) >= 1) return fail(AppError::business_rule("installment_has_payment"));
    if (schedule.loan.calculated)
      OV_TRY(correct_calculated(c, book, schedule, *edited, input, amount));
    else
      OV_TRY(correct_manual(c, book, schedule, *edited, input, amount));
    return load_loan_detail(c, book_id, loan_id, today);
  });
}

void update_loan_installment(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(loan_id, args->i64("loanId"));
  OV_ARG(input, args->record("input", read_installment_update));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_loan_detail(OV_TRY(correct_installment(c, book_id, loan_id, input, today)));
  });
}

}  // namespace

void register_loan_commands(CommandRegistry& r) {
  r.add("list_loans", &list_loans);
  r.add("preview_loan", &preview_loan);
  r.add("add_loan", &add_loan);
  r.add("get_loan", &get_loan);
  r.add("pay_loan_installment", &pay_loan_installment);
  r.add("pay_off_loan", &pay_off_loan);
  r.add("update_loan_installment", &update_loan_installment);
}

}  // namespace ov
