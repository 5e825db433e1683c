// Loan amortization: the fixed payment comes from the annuity formula in
// 96-bit decimal arithmetic, the rows from integer money arithmetic.
#include "core/loan_schedule.h"
#include "core/money.h"

#include <optional>

#include "core/decimal128.h"

namespace ov {
namespace {

AppError invalid_loan_terms() { return AppError::validation("invalid_loan_terms"); }
AppError loan_not_amortizing() { return AppError::validation("loan_not_amortizing"); }

// principal × r × G ÷ (G − 1) with r the effective monthly rate and
// G = (1 + r)^terms, each step rounded as the decimal type rounds.
Result<Amount> annuity_payment(Amount principal, Micro effective_rate_micro, std::uint32_t terms) {
  const Decimal128 one = Decimal128::from_int(1);
  const Decimal128 r = OV_TRY(Decimal128::from_int(effective_rate_micro).div(Decimal128::from_int(kMicroPerUnit)));
  const Decimal128 g = OV_TRY(one.add(r));
  Decimal128 power = one;
  for (std::uint32_t i = 0; i < terms; ++i) power = OV_TRY(power.mul(g));
  const Decimal128 interest_part = OV_TRY(Decimal128::from_int(principal).mul(r));
  const Decimal128 numerator = OV_TRY(interest_part.mul(power));
  const Decimal128 denominator = OV_TRY(power.sub(one));
  const Decimal128 quotient = OV_TRY(numerator.div(denominator));
  return quotient.round_to_int64();
}

}  // namespace

Result<std::vector<AmortizationRow>> amortization_schedule(const AmortizationInput& input) {
  if (input.term_count < 1 || input.term_count > kMaxLoanTerms || input.principal < 1)
    return fail(invalid_loan_terms());
  Micro tax_total = 0;
  for (Micro rate : input.tax_rates_micro) tax_total = OV_TRY(checked_add(tax_total, rate));
  const Micro cost_factor = OV_TRY(checked_add(kMicroPerUnit, tax_total));
  OV_TRY(check_rate(input.rate_micro));
  // The monthly rate with the taxes on interest folded in.
  const Micro effective = OV_TRY(mul_div_round(cost_factor, input.rate_micro, kMicroPerUnit));

  std::optional<Amount> payment;
  std::vector<Amount> equal_parts;
  if (effective < 1) {
    equal_parts = OV_TRY(split_by_weights(input.principal, input.term_count));
  } else {
    payment = OV_TRY(annuity_payment(input.principal, effective, input.term_count));
  }

  std::vector<AmortizationRow> rows;
  rows.reserve(input.term_count);
  Amount balance = input.principal;
  for (std::uint32_t i = 0; i < input.term_count; ++i) {
    AmortizationRow row;
    // Counted from the first due date, so a 31st comes back after short months.
    row.due_date = OV_TRY(add_months(input.first_due, static_cast<std::int32_t>(i), input.first_due.day));
    row.interest = OV_TRY(mul_div_round(balance, input.rate_micro, kMicroPerUnit));
    for (Micro rate : input.tax_rates_micro) {
      const Amount tax = OV_TRY(mul_div_round(row.interest, rate, kMicroPerUnit));
      row.tax = OV_TRY(checked_add(row.tax, tax));
    }
    row.seq = i + 1;
    const Amount charges = OV_TRY(checked_add(row.interest, row.tax));
    if (row.seq == input.term_count) {
      // The last row absorbs every earlier row's rounding.
      row.principal = balance;
    } else if (!payment) {
      row.principal = equal_parts[i];
    } else {
      row.principal = OV_TRY(checked_sub(*payment, charges));
      if (row.principal < 1 || row.principal > balance) return fail(loan_not_amortizing());
    }
    row.payment = OV_TRY(checked_add(charges, row.principal));
    balance = OV_TRY(checked_sub(balance, row.principal));
    row.balance = balance;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace ov
