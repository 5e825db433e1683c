// Tests of loan repayment plans: the fixed payment, every row's split, the
// last row's remainder, interest-free loans and each refusal.
#include "core/loan_schedule.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov {
namespace {

Date D(const char* text) { return parse_date(text).value(); }

AmortizationInput Loan(Amount principal, Micro rate, std::vector<Micro> taxes, std::uint32_t terms,
                       const char* first_due = "2025-01-31") {
  return AmortizationInput{principal, rate, std::move(taxes), D(first_due), terms};
}

std::string Err(const Result<std::vector<AmortizationRow>>& r) {
  return r.has_value() ? "ok" : r.error().one_line();
}

struct Row { std::uint32_t seq; const char* due; Amount payment, principal, interest, tax, balance; };

void ExpectRows(const AmortizationInput& in, const std::vector<Row>& want) {
  auto got = amortization_schedule(in);
  ASSERT_TRUE(got.has_value()) << got.error().one_line();
  ASSERT_EQ(got->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Row& w = want[i];
    EXPECT_EQ((*got)[i], (AmortizationRow{D(w.due), w.payment, w.principal, w.interest, w.tax, w.balance, w.seq}))
        << "row " << w.seq;
  }
}

TEST(LoanSchedule, AnnuityWithTwoTaxesOnInterest) {
  ExpectRows(Loan(10'000'000, 39'900, {150'000, 150'000}, 12),
             {
                 {1, "2025-01-31", 1140185, 621485, 399000, 119700, 9378515},
                 {2, "2025-02-28", 1140185, 653722, 374203, 112260, 8724793},
                 {3, "2025-03-31", 1140185, 687630, 348119, 104436, 8037163},
                 {4, "2025-04-30", 1140185, 723298, 320683, 96204, 7313865},
                 {5, "2025-05-31", 1140185, 760816, 291823, 87546, 6553049},
                 {6, "2025-06-30", 1140185, 800278, 261467, 78440, 5752771},
                 {7, "2025-07-31", 1140185, 841789, 229536, 68860, 4910982},
                 {8, "2025-08-31", 1140185, 885453, 195948, 58784, 4025529},
                 {9, "2025-09-30", 1140185, 931380, 160619, 48186, 3094149},
                 {10, "2025-10-31", 1140185, 979690, 123457, 37038, 2114459},
                 {11, "2025-11-30", 1140185, 1030508, 84367, 25310, 1083951},
                 {12, "2025-12-31", 1140177, 1083951, 43250, 12976, 0},
             });
}

TEST(LoanSchedule, ShortLoanRoundsHalfInterestUp) {
  // 67,325 × 2 % is 1,346.5 and rounds to 1,347.
  ExpectRows(Loan(100'000, 20'000, {}, 3, "2024-11-30"),
             {
                 {1, "2024-11-30", 34675, 32675, 2000, 0, 67325},
                 {2, "2024-12-30", 34675, 33328, 1347, 0, 33997},
                 {3, "2025-01-30", 34677, 33997, 680, 0, 0},
             });
}

TEST(LoanSchedule, InterestFreeLoansSplitThePrincipal) {
  ExpectRows(Loan(1'000'000, 0, {}, 3),
             {
                 {1, "2025-01-31", 333334, 333334, 0, 0, 666666},
                 {2, "2025-02-28", 333333, 333333, 0, 0, 333333},
                 {3, "2025-03-31", 333333, 333333, 0, 0, 0},
             });
  // Fewer minor units than instalments: the last rows pay nothing.
  ExpectRows(Loan(2, 0, {150'000}, 4, "2024-01-29"),
             {
                 {1, "2024-01-29", 1, 1, 0, 0, 1},
                 {2, "2024-02-29", 1, 1, 0, 0, 0},
                 {3, "2024-03-29", 0, 0, 0, 0, 0},
                 {4, "2024-04-29", 0, 0, 0, 0, 0},
             });
}

TEST(LoanSchedule, SingleInstalmentRepaysEverything) {
  ExpectRows(Loan(10'000'000, 39'900, {150'000, 150'000}, 1, "2025-03-15"),
             {{1, "2025-03-15", 10518700, 10000000, 399000, 119700, 0}});
  ExpectRows(Loan(1, 0, {}, 1, "2025-03-15"), {{1, "2025-03-15", 1, 1, 0, 0, 0}});
}

TEST(LoanSchedule, DueDatesCountFromTheFirstDueDate) {
  struct Case { const char* first; std::vector<const char*> dues; };
  const Case cases[] = {
      {"2025-01-31", {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"}},
      {"2023-12-30", {"2023-12-30", "2024-01-30", "2024-02-29", "2024-03-30"}},
      {"2024-11-29", {"2024-11-29", "2024-12-29", "2025-01-29", "2025-02-28", "2025-03-29"}},
  };
  for (const auto& c : cases) {
    auto rows = amortization_schedule(Loan(1'000'000, 10'000, {}, static_cast<std::uint32_t>(c.dues.size()), c.first));
    ASSERT_TRUE(rows.has_value()) << c.first;
    for (std::size_t i = 0; i < c.dues.size(); ++i) EXPECT_EQ((*rows)[i].due_date, D(c.dues[i])) << c.first << " #" << i;
  }
}

// Whatever the terms, the rows add up: each payment is its parts, the
// principal parts repay the loan, and the balance only falls.
TEST(LoanSchedule, RowsAlwaysAddUp) {
  const AmortizationInput loans[] = {
      Loan(10'000'000, 39'900, {150'000, 150'000}, 12),
      Loan(123'456'789, 12'345, {50'000}, 600),
      Loan(999, 1, {}, 7),
      Loan(5'000'000'000'000, 250'000, {}, 24),
      Loan(77, 0, {}, 13),
      Loan(1'000'000, 100'000, {-50'000}, 36),
      Loan(std::numeric_limits<Amount>::max() / 4, 1'000, {}, 120),
  };
  for (const auto& in : loans) {
    auto rows = amortization_schedule(in);
    ASSERT_TRUE(rows.has_value()) << in.principal << ": " << rows.error().one_line();
    ASSERT_EQ(rows->size(), in.term_count);
    Amount repaid = 0, previous = in.principal;
    for (const auto& row : *rows) {
      EXPECT_EQ(row.payment, row.principal + row.interest + row.tax) << in.principal << " row " << row.seq;
      EXPECT_LE(row.balance, previous);
      previous = row.balance;
      repaid += row.principal;
    }
    EXPECT_EQ(repaid, in.principal);
    EXPECT_EQ(rows->back().balance, 0);
    // Every row but the last carries the same payment on an annuity.
    if (in.rate_micro > 0) {
      for (std::size_t i = 1; i + 1 < rows->size(); ++i) EXPECT_EQ((*rows)[i].payment, (*rows)[0].payment);
    }
  }
}

TEST(LoanSchedule, Refusals) {
  constexpr Micro kMax = std::numeric_limits<Micro>::max();
  struct Case { const char* what; AmortizationInput in; const char* want; };
  const Case cases[] = {
      {"no terms", Loan(1'000'000, 10'000, {}, 0), "Validation: invalid_loan_terms"},
      {"601 terms", Loan(1'000'000, 10'000, {}, 601), "Validation: invalid_loan_terms"},
      {"600 terms", Loan(100'000'000, 10'000, {}, 600), "ok"},
      {"no principal", Loan(0, 10'000, {}, 12), "Validation: invalid_loan_terms"},
      {"negative principal", Loan(-5, 10'000, {}, 12), "Validation: invalid_loan_terms"},
      {"negative rate", Loan(1'000'000, -1, {}, 12), "Validation: invalid_rate"},
      // The tax total is summed before the rate is looked at.
      {"tax total overflows", Loan(1'000'000, -1, {kMax, 1}, 12), "Validation: amount_overflow"},
      {"cost factor overflows", Loan(1'000'000, -1, {kMax - 10}, 12), "Validation: amount_overflow"},
      {"effective rate overflows", Loan(1'000'000, kMax, {300'000}, 12), "Validation: amount_overflow"},
      {"power beyond 96 bits", Loan(1'000'000, 200'000, {}, 600), "Validation: amount_overflow"},
      {"payment beyond int64", Loan(std::numeric_limits<Amount>::max(), 1'000'000, {}, 1), "Validation: amount_overflow"},
      {"payment rounds to 0", Loan(1, 50'000, {}, 12), "Validation: loan_not_amortizing"},
      {"payment below interest", Loan(100, 10'000, {}, 600), "Validation: loan_not_amortizing"},
      // 10,025.9 rounded to 10,026 over 600 months repays the loan early.
      {"repays too much before the end", Loan(1'000'000, 10'000, {}, 600), "Validation: loan_not_amortizing"},
      {"past the calendar", Loan(1'000'000, 10'000, {}, 12, "2999-06-30"), "Validation: invalid_date"},
      {"interest free past the calendar", Loan(1'000'000, 0, {}, 12, "2999-06-30"), "Validation: invalid_date"},
  };
  for (const auto& c : cases) EXPECT_EQ(Err(amortization_schedule(c.in)), c.want) << c.what;
}

}  // namespace
}  // namespace ov
