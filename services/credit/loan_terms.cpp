// The terms of a new loan as typed on its form: rates from percent texts,
// the plan of a calculated or a manual loan, and the figures of the preview.
#include <utility>

#include "core/amount_text.h"
#include "core/loan_schedule.h"
#include "services/credit/checked_math.h"
#include "services/credit/loans.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

using credit::add_checked;

constexpr MinorDigits kPercentDigits = 4;

AppError invalid_loan_terms() { return AppError::validation("invalid_loan_terms"); }
AppError must_be_positive() { return AppError::validation("amount_must_be_positive"); }

Result<Amount> installment_payment(const PlannedInstallment& installment) {
  const Amount charges = OV_TRY(add_checked(installment.principal, installment.interest));
  return add_checked(charges, installment.tax);
}

Result<LoanTerms> manual_terms(Connection& connection, std::string_view currency, const NewLoanInput& input) {
  const auto typed = non_empty_trimmed(input.installment_amount);
  if (!typed) return fail(AppError::validation("amount_required"));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, currency));
  const Amount each = OV_TRY(parse_amount(*typed, digits)).minor;
  if (each < 1) return fail(must_be_positive());

  LoanTerms terms;
  terms.installments.reserve(input.term_count);
  for (std::uint64_t i = 0; i < input.term_count; ++i) {
    PlannedInstallment installment;
    installment.seq = static_cast<std::int64_t>(i) + 1;
    installment.due_date = OV_TRY(add_months(input.first_due, static_cast<std::int32_t>(i), input.first_due.day));
    installment.principal = each;
    terms.installments.push_back(installment);
  }
  if (__builtin_mul_overflow(each, static_cast<Amount>(input.term_count), &terms.amount))
    return fail(AppError::amount_overflow());
  return terms;
}

Result<LoanTerms> calculated_terms(Connection& connection, std::string_view currency, const NewLoanInput& input) {
  const auto typed = non_empty_trimmed(input.amount);
  if (!typed) return fail(AppError::validation("amount_required"));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, currency));
  LoanTerms terms;
  terms.calculated = true;
  terms.amount = OV_TRY(parse_amount(*typed, digits)).minor;
  if (terms.amount <= 0) return fail(must_be_positive());
  const auto rate_text = non_empty_trimmed(input.rate_percent);
  if (!rate_text) return fail(AppError::validation("interest_rate_required"));
  terms.rate_micro = OV_TRY(parse_rate_percent(*rate_text));
  terms.tax1_micro = OV_TRY(parse_optional_rate_percent(input.tax1_percent));
  terms.tax2_micro = OV_TRY(parse_optional_rate_percent(input.tax2_percent));
  if (const auto fee = non_empty_trimmed(input.fee)) terms.fee = OV_TRY(parse_positive_amount(connection, currency, *fee));

  AmortizationInput plan;
  plan.principal = terms.amount;
  plan.rate_micro = *terms.rate_micro;
  for (Micro tax : {terms.tax1_micro, terms.tax2_micro})
    if (tax != 0) plan.tax_rates_micro.push_back(tax);
  plan.first_due = input.first_due;
  plan.term_count = static_cast<std::uint32_t>(input.term_count);
  for (const AmortizationRow& row : OV_TRY(amortization_schedule(plan)))
    terms.installments.push_back(PlannedInstallment{.seq = row.seq,
                                                    .due_date = row.due_date,
                                                    .principal = row.principal,
                                                    .interest = row.interest,
                                                    .tax = row.tax});
  return terms;
}

}  // namespace

Result<Micro> parse_rate_percent(std::string_view text) {
  const auto parsed = parse_amount(text, kPercentDigits);
  if (!parsed || parsed->minor < 0 || parsed->minor > kMicroPerUnit)
    return fail(AppError::validation("invalid_interest_rate"));
  return parsed->minor;
}

Result<Micro> parse_optional_rate_percent(const std::optional<std::string>& text) {
  const auto typed = non_empty_trimmed(text);
  if (!typed) return Micro{0};
  return parse_rate_percent(*typed);
}

Result<LoanTerms> compute_loan_terms(Connection& connection, std::string_view currency, const NewLoanInput& input) {
  if (input.term_count < 1 || input.term_count > kMaxLoanTerms) return fail(invalid_loan_terms());
  LoanTerms terms;
  if (input.mode == "MANUAL") {
    terms = OV_TRY(manual_terms(connection, currency, input));
  } else if (input.mode == "CALCULATED") {
    terms = OV_TRY(calculated_terms(connection, currency, input));
  } else {
    return fail(invalid_loan_terms());
  }
  // The database refuses a plan row of nothing to pay (a zero-rate loan of
  // fewer minor units than instalments would give some); refuse the terms
  // here instead of failing on the insert.
  for (const PlannedInstallment& installment : terms.installments)
    if (OV_TRY(installment_payment(installment)) < 1) return fail(invalid_loan_terms());
  return terms;
}

Result<LoanPreview> compute_loan_preview(Connection& connection, std::int64_t book_id, const NewLoanInput& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const LoanTerms terms = OV_TRY(compute_loan_terms(connection, book.base_currency, input));
  if (terms.installments.empty()) return fail(invalid_loan_terms());
  LoanPreview preview;
  preview.currency = book.base_currency;
  preview.payment = OV_TRY(installment_payment(terms.installments.front()));
  Amount total_cost = 0;
  for (const PlannedInstallment& installment : terms.installments) {
    preview.total_payment = OV_TRY(add_checked(preview.total_payment, OV_TRY(installment_payment(installment))));
    total_cost = OV_TRY(add_checked(total_cost, installment.interest));
    total_cost = OV_TRY(add_checked(total_cost, installment.tax));
  }
  if (terms.calculated) preview.total_cost = total_cost;
  preview.last_payment = OV_TRY(installment_payment(terms.installments.back()));
  preview.last_due = terms.installments.back().due_date;
  return preview;
}

}  // namespace ov
