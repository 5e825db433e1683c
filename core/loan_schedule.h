// Repayment plans of calculated loans: equal monthly instalments of
// principal, interest and taxes on interest, the last row taking the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "core/money.h"

namespace ov {

inline constexpr std::uint32_t kMaxLoanTerms = 600;

struct AmortizationInput {
  Amount principal = 0;              // at least 1
  Micro rate_micro = 0;              // monthly, at least 0
  std::vector<Micro> tax_rates_micro;  // each levied on every row's interest
  Date first_due;
  std::uint32_t term_count = 0;      // 1..600 monthly instalments
};

struct AmortizationRow {
  Date due_date;
  Amount payment = 0;  // principal + interest + tax
  Amount principal = 0;
  Amount interest = 0;
  Amount tax = 0;
  Amount balance = 0;  // principal left after the row
  std::uint32_t seq = 0;

  bool operator==(const AmortizationRow&) const = default;
};

// All term_count rows, or the first failure and no rows: invalid_loan_terms,
// invalid_rate, amount_overflow, division_by_zero, loan_not_amortizing or
// invalid_date.
Result<std::vector<AmortizationRow>> amortization_schedule(const AmortizationInput& input);

}  // namespace ov
