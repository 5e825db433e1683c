// A loan's schedule, detail and list, computed at every read from its stored
// plan rows and the payment rows whose entries are posted.
#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "services/credit/checked_math.h"
#include "services/credit/loans.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

using credit::add_checked;
using credit::sub_checked;

constexpr MinorDigits kPercentDigits = 4;

Result<InstallmentProgress> progress_of(const LoanInstallment& installment, std::span<const LoanPayment> payments) {
  InstallmentProgress progress{.installment = installment};
  for (const LoanPayment& payment : payments) {
    if (payment.installment_id != installment.id) continue;
    progress.paid_principal = OV_TRY(add_checked(progress.paid_principal, payment.principal));
    progress.paid_interest = OV_TRY(add_checked(progress.paid_interest, payment.interest));
    progress.paid_tax = OV_TRY(add_checked(progress.paid_tax, payment.tax));
  }
  return progress;
}

Result<LoanScheduleRow> row_of(const InstallmentProgress& progress, bool early_closed, Date reference,
                              MinorDigits digits) {
  const LoanInstallment& installment = progress.installment;
  LoanScheduleRow row;
  row.id = installment.id;
  row.seq = installment.seq;
  row.due_date = installment.due_date;
  row.principal = installment.principal;
  row.interest = installment.interest;
  row.tax = installment.tax;
  row.payment = OV_TRY(add_checked(OV_TRY(add_checked(installment.principal, installment.interest)), installment.tax));
  row.paid = OV_TRY(add_checked(OV_TRY(add_checked(progress.paid_principal, progress.paid_interest)),
                                progress.paid_tax));
  const Amount unpaid = OV_TRY(sub_checked(row.payment, row.paid));
  if (unpaid <= 0) {
    row.status = InstallmentStatus::Paid;
  } else if (early_closed) {
    row.status = InstallmentStatus::Cancelled;
  } else if (row.paid > 0) {
    row.status = InstallmentStatus::Partial;
  } else if (row.due_date < reference) {
    row.status = InstallmentStatus::Overdue;
  } else {
    row.status = InstallmentStatus::Due;
  }
  row.remaining = std::max<Amount>(unpaid, 0);
  row.editable = row.paid == 0 && !early_closed;
  row.remaining_text = format_amount(row.remaining, digits);
  row.payment_text = format_amount(row.payment, digits);
  row.interest_text = format_amount(row.interest, digits);
  row.tax_text = format_amount(row.tax, digits);
  return row;
}

}  // namespace

std::string_view as_str(InstallmentStatus status) {
  switch (status) {
    case InstallmentStatus::Paid: return "PAID";
    case InstallmentStatus::Partial: return "PARTIAL";
    case InstallmentStatus::Overdue: return "OVERDUE";
    case InstallmentStatus::Due: return "DUE";
    case InstallmentStatus::Cancelled: return "CANCELLED";
  }
  return "DUE";
}

std::int64_t count_paid_installments(std::span<const LoanScheduleRow> rows) {
  return std::ranges::count(rows, InstallmentStatus::Paid, &LoanScheduleRow::status);
}

Result<LoanSchedule> build_loan_schedule(Connection& connection, const Book& book, std::int64_t loan_id,
                                         Date reference) {
  LoanSchedule schedule;
  schedule.loan = OV_TRY(load_loan(connection, book.id, loan_id));
  schedule.payments = OV_TRY(list_loan_payments(connection, loan_id));
  schedule.early_closed =
      std::ranges::any_of(schedule.payments, [](const LoanPayment& p) { return !p.installment_id.has_value(); });
  for (const LoanInstallment& installment : OV_TRY(list_loan_installments(connection, loan_id)))
    schedule.installments.push_back(OV_TRY(progress_of(installment, schedule.payments)));

  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  for (const InstallmentProgress& progress : schedule.installments)
    schedule.rows.push_back(OV_TRY(row_of(progress, schedule.early_closed, reference, digits)));

  LoanSummary& summary = schedule.summary;
  const Loan& loan = schedule.loan;
  summary.id = loan.id;
  summary.name = loan.name;
  summary.calculated = loan.calculated;
  summary.amount = loan.amount;
  summary.term_count = loan.term_count;
  summary.open_entry_id = loan.open_entry_id;
  summary.paid_count = count_paid_installments(schedule.rows);
  summary.balance = OV_TRY(sub_checked(0, OV_TRY(account_balance_at(connection, book.id, loan.account_id)).amount));

  bool any_open = false;
  if (!schedule.early_closed) {
    for (const LoanScheduleRow& row : schedule.rows) {
      if (row.remaining < 1) continue;
      summary.remaining = OV_TRY(add_checked(summary.remaining, row.remaining));
      if (!any_open) {
        summary.next_installment_id = row.id;
        summary.next_due = row.due_date;
        summary.next_amount = row.remaining;
        summary.overdue = row.due_date < reference;
      }
      any_open = true;
    }
  }
  summary.closed = !any_open;
  return schedule;
}

Result<LoanDetail> load_loan_detail(Connection& connection, std::int64_t book_id, std::int64_t loan_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  LoanSchedule schedule = OV_TRY(build_loan_schedule(connection, book, loan_id, today));
  LoanDetail detail;
  for (const LoanPayment& payment : schedule.payments) {
    LoanPaymentItem item;
    item.id = payment.entry_id;
    item.date = payment.date;
    item.amount = OV_TRY(add_checked(payment.principal, payment.interest));
    item.amount = OV_TRY(add_checked(item.amount, payment.tax));
    item.amount = OV_TRY(add_checked(item.amount, payment.fee));
    if (payment.installment_id) {
      const auto row = std::ranges::find(schedule.rows, *payment.installment_id, &LoanScheduleRow::id);
      if (row != schedule.rows.end()) item.seq = row->seq;
    }
    detail.payments.push_back(item);
  }
  std::ranges::reverse(detail.payments);
  if (schedule.loan.rate_micro)
    detail.rate_text = trim_decimal_zeros(format_amount(*schedule.loan.rate_micro, kPercentDigits));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  detail.balance_text = format_amount(std::max<Amount>(schedule.summary.balance, 0), digits);
  detail.loan = std::move(schedule.summary);
  detail.installments = std::move(schedule.rows);
  return detail;
}

Result<std::vector<LoanSummary>> load_loan_list(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  std::vector<LoanSummary> summaries;
  for (const Loan& loan : OV_TRY(query_loans(connection, book_id)))
    summaries.push_back(OV_TRY(build_loan_schedule(connection, book, loan.id, today)).summary);
  std::ranges::stable_sort(summaries, [](const LoanSummary& a, const LoanSummary& b) {
    return a.closed != b.closed ? !a.closed : a.id < b.id;
  });
  return summaries;
}

}  // namespace ov
