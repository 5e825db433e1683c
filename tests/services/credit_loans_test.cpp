// Loans on a real database: terms and preview, creation, the schedule and its
// views, instalment payments, the early closing and the plan edit helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/credit/loans.h"
#include "services/ledger/posting.h"
#include "services/ledger_fixture.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using testing::date_of;
using testing::ledger_counts;
using testing::query_int;
using testing::query_text;

NewLoanInput calculated(std::string amount, std::string rate, std::uint64_t terms) {
  NewLoanInput input;
  input.mode = "CALCULATED";
  input.name = "Ev";
  input.amount = std::move(amount);
  input.rate_percent = std::move(rate);
  input.term_count = terms;
  input.first_due = date_of("2026-04-30");
  return input;
}

NewLoanInput manual(std::string each, std::uint64_t terms, std::string_view first_due = "2026-04-30") {
  NewLoanInput input;
  input.mode = "MANUAL";
  input.name = "Araba";
  input.installment_amount = std::move(each);
  input.term_count = terms;
  input.first_due = date_of(first_due);
  return input;
}

template <class Change>
NewLoanInput with(NewLoanInput input, Change change) {
  change(input);
  return input;
}

class LoanTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return load_book(db(), book_.id).value(); }

  LoanSummary create(const NewLoanInput& input) {
    const auto created = create_loan(db(), book_.id, input, kToday);
    if (!created) throw std::runtime_error("create_loan: " + created.error().one_line());
    return *created;
  }
  LoanSchedule schedule(std::int64_t loan, std::string_view reference = "2026-04-01") {
    return build_loan_schedule(db(), book(), loan, date_of(reference)).value();
  }
  LoanPaymentInput payment(std::int64_t installment, std::string amount) {
    LoanPaymentInput input;
    input.installment_id = installment;
    input.amount = std::move(amount);
    input.account_id = book_.bank.id;
    input.date = date_of("2026-04-20");
    return input;
  }
  LoanPayoffInput payoff(std::string amount, std::optional<std::string> fee = std::nullopt) {
    LoanPayoffInput input;
    input.amount = std::move(amount);
    input.fee = std::move(fee);
    input.account_id = book_.bank.id;
    input.date = date_of("2026-05-10");
    return input;
  }
  std::int64_t pay(std::int64_t loan, const LoanPaymentInput& input) {
    const auto posted = post_loan_installment_payment(db(), book_.id, loan, input);
    if (!posted) throw std::runtime_error("pay: " + posted.error().one_line());
    return posted->entry_id;
  }
  std::int64_t first_installment(std::int64_t loan) { return schedule(loan).rows.front().id; }
  // Subtype and amount of each line, in line order.
  std::string lines_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT group_concat(a.subtype || ' ' || l.amount, ', ') FROM (SELECT * FROM "
                            "entry_lines WHERE entry_id = " +
                                std::to_string(entry_id) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }
  std::string header_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT kind || '|' || date || '|' || COALESCE(description, '-') FROM entries WHERE id = " +
                                std::to_string(entry_id));
  }
  std::string payment_row(std::int64_t entry_id) {
    return query_text(db(), "SELECT COALESCE(installment_id, '-') || ' ' || principal || ' ' || interest || ' ' || "
                            "tax || ' ' || fee FROM loan_payments WHERE entry_id = " +
                                std::to_string(entry_id));
  }
  // The posted sum of every account of the book, by id.
  std::map<std::int64_t, std::int64_t> account_sums() {
    std::map<std::int64_t, std::int64_t> sums;
    Statement statement = db().prepare("SELECT a.id, COALESCE((SELECT SUM(amount) FROM entry_lines l WHERE "
                                       "l.account_id = a.id AND l.posted = 1), 0) FROM accounts a")
                              .value();
    while (statement.step().value()) sums[statement.column_int64(0).value()] = statement.column_int64(1).value();
    return sums;
  }

  static constexpr Date kToday{2026, 4, 1};
  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  AccountRef adjustment_ =
      testing::insert_test_account(database_.connection(), book_.id, AccountSubtype::Adjustment, "Düzeltmeler", "TRY",
                                   true);
};

// --- terms and preview --------------------------------------------------------------

TEST_F(LoanTest, RatesFromPercentTexts) {
  struct Case {
    const char* text;
    std::optional<Micro> rate;  // none: invalid_interest_rate
  };
  const std::vector<Case> cases = {
      {"1,25", 12500},     {"100", 1000000},   {"0,25", 2500}, {"0", 0},       {"3,9999", 39999},
      {"100,01", std::nullopt}, {"-1", std::nullopt}, {"1,23456", std::nullopt}, {"yüzde", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rate = parse_rate_percent(c.text);
    if (c.rate) {
      ASSERT_TRUE(rate.has_value()) << rate.error().one_line();
      EXPECT_EQ(*rate, *c.rate);
    } else {
      ASSERT_FALSE(rate.has_value());
      EXPECT_EQ(rate.error(), AppError::validation("invalid_interest_rate"));
    }
  }
  EXPECT_EQ(parse_optional_rate_percent(std::nullopt), Micro{0});
  EXPECT_EQ(parse_optional_rate_percent(" \t"), Micro{0});
  EXPECT_EQ(parse_optional_rate_percent(" 15 "), Micro{150000});
}

TEST_F(LoanTest, TermsRefusals) {
  const Amount huge = std::numeric_limits<Amount>::max() / 100;
  struct Case {
    const char* name;
    NewLoanInput input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"no terms, calculated", calculated("1.000", "2", 0), "invalid_loan_terms"},
      {"601 terms, manual", manual("100", 601), "invalid_loan_terms"},
      {"601 terms before a bad mode", with(manual("100", 601), [](auto& i) { i.mode = "?"; }), "invalid_loan_terms"},
      {"lower-case mode", with(manual("100", 12), [](auto& i) { i.mode = "manual"; }), "invalid_loan_terms"},
      {"manual without an instalment", manual("  ", 12), "amount_required"},
      {"manual instalment of zero", manual("0", 12), "amount_must_be_positive"},
      {"manual instalment unreadable", manual("yüz", 12), "invalid_amount"},
      {"manual total beyond 64 bits", manual(std::to_string(huge), 600), "amount_overflow"},
      {"calculated without an amount", with(calculated("", "2", 12), [](auto& i) { i.amount.reset(); }),
       "amount_required"},
      {"calculated amount negative", calculated("-5", "2", 12), "amount_must_be_positive"},
      {"calculated without a rate", calculated("1.000", " ", 12), "interest_rate_required"},
      {"rate above 100", calculated("1.000", "100,01", 12), "invalid_interest_rate"},
      {"bad tax text", with(calculated("1.000", "2", 12), [](auto& i) { i.tax2_percent = "-3"; }),
       "invalid_interest_rate"},
      {"fee of zero", with(calculated("1.000", "2", 12), [](auto& i) { i.fee = "0"; }), "amount_must_be_positive"},
      {"too small to amortize", calculated("0,01", "5", 12), "loan_not_amortizing"},
      // A zero-rate plan of fewer minor units than instalments would hold
      // rows of nothing to pay.
      {"zero rate, 5 minor units in 12", calculated("0,05", "0", 12), "invalid_loan_terms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto terms = compute_loan_terms(db(), "TRY", c.input);
    ASSERT_FALSE(terms.has_value());
    EXPECT_EQ(terms.error().code, c.code);
  }
}

TEST_F(LoanTest, TermCountsAtTheLimits) {
  for (std::uint64_t terms : {1u, 600u}) {
    SCOPED_TRACE(terms);
    const auto manual_terms = compute_loan_terms(db(), "TRY", manual("100", terms));
    ASSERT_TRUE(manual_terms.has_value()) << manual_terms.error().one_line();
    EXPECT_EQ(manual_terms->installments.size(), terms);
    const auto calculated_terms = compute_loan_terms(db(), "TRY", calculated("100.000", "1", terms));
    ASSERT_TRUE(calculated_terms.has_value()) << calculated_terms.error().one_line();
    EXPECT_EQ(calculated_terms->installments.size(), terms);
  }
  // As many minor units as instalments is still a plan of one unit each.
  const auto smallest = compute_loan_terms(db(), "TRY", calculated("0,12", "0", 12));
  ASSERT_TRUE(smallest.has_value()) << smallest.error().one_line();
  EXPECT_EQ(smallest->installments.back().principal, 1);
}

TEST_F(LoanTest, AManualPlanIsEqualInstalmentsOnTheMonthEnds) {
  // The fee and the rate are not read for a manual loan.
  const NewLoanInput input = with(manual("1.500,00", 12, "2028-01-31"), [](auto& i) {
    i.fee = "0";
    i.rate_percent = "yok";
    i.amount = "5";
  });
  const auto terms = compute_loan_terms(db(), "TRY", input);
  ASSERT_TRUE(terms.has_value()) << terms.error().one_line();
  EXPECT_FALSE(terms->calculated);
  EXPECT_EQ(terms->amount, 1800000);
  EXPECT_EQ(terms->rate_micro, std::nullopt);
  EXPECT_EQ(terms->fee, 0);
  ASSERT_EQ(terms->installments.size(), 12u);
  const std::vector<std::string> due = {"2028-01-31", "2028-02-29", "2028-03-31", "2028-04-30"};
  for (std::size_t i = 0; i < due.size(); ++i) {
    EXPECT_EQ(terms->installments[i], (PlannedInstallment{.seq = static_cast<std::int64_t>(i) + 1,
                                                          .due_date = date_of(due[i]),
                                                          .principal = 150000,
                                                          .interest = 0,
                                                          .tax = 0}));
  }
  EXPECT_EQ(terms->installments.back().due_date, date_of("2028-12-31"));

  const auto preview = compute_loan_preview(db(), book_.id, input);
  ASSERT_TRUE(preview.has_value()) << preview.error().one_line();
  EXPECT_EQ(*preview, (LoanPreview{.currency = "TRY",
                                   .payment = 150000,
                                   .last_payment = 150000,
                                   .total_payment = 1800000,
                                   .total_cost = std::nullopt,
                                   .last_due = date_of("2028-12-31")}));
}

TEST_F(LoanTest, ACalculatedPlanWithTaxesOnInterest) {
  NewLoanInput input = calculated("100.000,00", "3,99", 12);
  input.tax1_percent = "15";
  input.tax2_percent = "15";
  input.first_due = date_of("2025-01-31");
  input.fee = "250";
  const auto terms = compute_loan_terms(db(), "TRY", input);
  ASSERT_TRUE(terms.has_value()) << terms.error().one_line();
  EXPECT_TRUE(terms->calculated);
  EXPECT_EQ(terms->amount, 10000000);
  EXPECT_EQ(terms->rate_micro, 39900);
  EXPECT_EQ(terms->fee, 25000);
  ASSERT_EQ(terms->installments.size(), 12u);
  EXPECT_EQ(terms->installments.front(), (PlannedInstallment{.seq = 1,
                                                             .due_date = date_of("2025-01-31"),
                                                             .principal = 621485,
                                                             .interest = 399000,
                                                             .tax = 119700}));
  EXPECT_EQ(terms->installments[1].due_date, date_of("2025-02-28"));
  EXPECT_EQ(terms->installments.back(), (PlannedInstallment{.seq = 12,
                                                            .due_date = date_of("2025-12-31"),
                                                            .principal = 1083951,
                                                            .interest = 43250,
                                                            .tax = 12976}));
  const auto preview = compute_loan_preview(db(), book_.id, input);
  ASSERT_TRUE(preview.has_value()) << preview.error().one_line();
  // The one-off fee enters no figure.
  EXPECT_EQ(*preview, (LoanPreview{.currency = "TRY",
                                   .payment = 1140185,
                                   .last_payment = 1140177,
                                   .total_payment = 11 * 1140185 + 1140177,
                                   .total_cost = 11 * 1140185 + 1140177 - 10000000,
                                   .last_due = date_of("2025-12-31")}));
}

TEST_F(LoanTest, ZeroRatesAndBlankTaxes) {
  const auto free = compute_loan_preview(db(), book_.id, calculated("10.000", "0", 3));
  ASSERT_TRUE(free.has_value()) << free.error().one_line();
  EXPECT_EQ(free->total_cost, Amount{0});
  EXPECT_EQ(free->payment, 333334);
  EXPECT_EQ(free->last_payment, 333333);

  // A blank or zero tax is simply not charged.
  const auto plain = compute_loan_terms(db(), "TRY", calculated("10.000", "2", 6)).value();
  for (const NewLoanInput& input : {with(calculated("10.000", "2", 6), [](auto& i) { i.tax1_percent = "  "; }),
                                    with(calculated("10.000", "2", 6), [](auto& i) { i.tax2_percent = "0"; })}) {
    const auto terms = compute_loan_terms(db(), "TRY", input);
    ASSERT_TRUE(terms.has_value()) << terms.error().one_line();
    EXPECT_EQ(terms->installments, plain.installments);
    EXPECT_EQ(terms->tax1_micro + terms->tax2_micro, 0);
  }
  EXPECT_EQ(compute_loan_preview(db(), 9999, calculated("10.000", "2", 6)).error().code, "not_found");
}

// --- creation --------------------------------------------------------------------

TEST_F(LoanTest, ADrawdownWithAFee) {
  NewLoanInput input = calculated("100.000,00", "2", 12);
  input.name = "  Ev  ";
  input.fee = "1.000,00";
  input.account_id = book_.bank.id;
  const LoanSummary summary = create(input);
  EXPECT_EQ(lines_of(summary.open_entry_id), "BANK 10000000, LOAN -10000000, LOAN_FEES 100000, BANK -100000");
  // Dated today, not on the first due date.
  EXPECT_EQ(header_of(summary.open_entry_id), "LOAN_DRAWDOWN|2026-04-01|Ev");
  EXPECT_EQ(query_text(db(), "SELECT a.name || '|' || a.is_system || '|' || a.currency FROM loans n JOIN accounts a "
                             "ON a.id = n.account_id"),
            "Kredi: Ev|0|TRY");
  EXPECT_EQ(query_text(db(), "SELECT name || '|' || mode || '|' || amount || '|' || rate_micro || '|' || term_count "
                             "|| '|' || first_due FROM loans"),
            "Ev|CALCULATED|10000000|20000|12|2026-04-30");
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM loan_installments"), 12);
  EXPECT_EQ(query_int(db(), "SELECT SUM(principal) FROM loan_installments"), 10000000);
  EXPECT_EQ(summary.name, "Ev");
  EXPECT_TRUE(summary.calculated);
  EXPECT_EQ(summary.balance, 10000000);
  EXPECT_EQ(summary.term_count, 12);
  EXPECT_FALSE(summary.closed);
  EXPECT_EQ(summary.next_due, date_of("2026-04-30"));
}

TEST_F(LoanTest, OpeningBalances) {
  const LoanSummary without_account = create(calculated("100.000,00", "2", 12));
  EXPECT_EQ(lines_of(without_account.open_entry_id), "LOAN -10000000, OPENING 10000000");
  EXPECT_EQ(header_of(without_account.open_entry_id), "OPENING|2026-04-01|Ev");

  // A manual loan is an opening balance of all its payments; its account is not looked at.
  NewLoanInput input = manual("1.000", 12);
  input.account_id = book_.card.id;
  const LoanSummary from_manual = create(input);
  EXPECT_EQ(lines_of(from_manual.open_entry_id), "LOAN -1200000, OPENING 1200000");
  EXPECT_EQ(query_text(db(), "SELECT mode || '|' || COALESCE(rate_micro, '-') || '|' || tax1_micro FROM loans "
                             "WHERE id = " +
                                 std::to_string(from_manual.id)),
            "MANUAL|-|0");
  EXPECT_EQ(from_manual.balance, 1200000);
  // No drawdown, so no fees account.
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM accounts WHERE subtype = 'LOAN_FEES'"), 0);
}

TEST_F(LoanTest, TheFirstDrawdownMakesTheFeesAccountEvenWithoutAFee) {
  create(with(calculated("1.000", "2", 3), [&](auto& i) { i.account_id = book_.cash.id; }));
  EXPECT_EQ(query_text(db(), "SELECT name || '|' || is_system FROM accounts WHERE subtype = 'LOAN_FEES'"),
            "Kredi vergi ve masrafı|1");
}

TEST_F(LoanTest, CreationRefusalsLeaveNothingBehind) {
  const AccountRef system_bank =
      testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Sistem bankası", "TRY", true);
  auto into = [](std::optional<std::int64_t> account) {
    return with(calculated("1.000", "2", 12), [&](auto& i) { i.account_id = account; });
  };
  struct Case {
    const char* name;
    NewLoanInput input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"blank name", with(manual("100", 3), [](auto& i) { i.name = " \t "; }), "name_required"},
      {"51 letters", with(manual("100", 3), [](auto& i) {
         i.name.clear();
         for (int k = 0; k < 51; ++k) i.name += "ş";
       }),
       "name_too_long"},
      {"bad terms", manual("100", 0), "invalid_loan_terms"},
      {"a fee without an account", with(calculated("1.000", "2", 12), [](auto& i) { i.fee = "10"; }),
       "loan_fee_needs_account"},
      {"into dollars", into(book_.foreign_cash.id), "debt_needs_base_account"},
      {"into a system account", into(system_bank.id), "invalid_account_kind"},
      {"into a card", into(book_.card.id), "invalid_account_kind"},
      {"into another book's account", into(9999), "account_not_found"},
      {"zero rate, fewer units than instalments", calculated("0,05", "0", 12), "invalid_loan_terms"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto created = create_loan(db(), book_.id, c.input, kToday);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM loans"), 0);
  }
}

TEST_F(LoanTest, AFiftyLetterNameIsAccepted) {
  std::string name;
  for (int k = 0; k < 50; ++k) name += "ğ";
  const LoanSummary summary = create(with(manual("100", 3), [&](auto& i) { i.name = name; }));
  EXPECT_EQ(summary.name, name);
}

TEST_F(LoanTest, ARepeatedKeyCreatesOneLoan) {
  NewLoanInput input = calculated("1.000", "2", 12);
  input.account_id = book_.bank.id;
  input.idempotency_key = "loan-form-1";
  const LoanSummary first = create(input);
  const auto before = ledger_counts(db());
  const LoanSummary again = create(input);
  EXPECT_EQ(again, first);
  EXPECT_EQ(ledger_counts(db()), before);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM loans"), 1);
}

TEST_F(LoanTest, AKeyOfAnUnrelatedEntryIsRefused) {
  testing::post_test_entry(db(), book_.id,
                           testing::two_line_draft(EntryKind::Expense, date_of("2026-03-01"), book_.expense,
                                                   book_.cash, 500),
                           "shared-key");
  // Whatever the loan's entry kind would be, it must not be tied to the expense.
  for (const NewLoanInput& input : {manual("100", 3), with(calculated("1.000", "2", 3), [&](auto& i) {
                                      i.account_id = book_.cash.id;
                                    })}) {
    NewLoanInput keyed = input;
    keyed.idempotency_key = "shared-key";
    const auto before = ledger_counts(db());
    const auto created = create_loan(db(), book_.id, keyed, kToday);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), AppError::business_rule("duplicate_request"));
    EXPECT_EQ(ledger_counts(db()), before);
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM loans"), 0);
  }
}

// --- schedule and views -------------------------------------------------------------

TEST_F(LoanTest, StatusesAtTheReferenceDate) {
  const LoanSummary loan = create(manual("1.000", 3));  // due 04-30, 05-30, 06-30
  const std::vector<LoanScheduleRow> rows = schedule(loan.id).rows;
  pay(loan.id, payment(rows[0].id, "400"));
  struct Case {
    const char* reference;
    std::vector<InstallmentStatus> statuses;
    bool overdue;
  };
  using S = InstallmentStatus;
  const std::vector<Case> cases = {
      {"2026-04-30", {S::Partial, S::Due, S::Due}, false},
      // A part-paid instalment stays PARTIAL past its due date; the
      // summary's overdue follows the first open row only.
      {"2026-05-15", {S::Partial, S::Due, S::Due}, true},
      {"2026-05-30", {S::Partial, S::Due, S::Due}, true},
      {"2026-05-31", {S::Partial, S::Overdue, S::Due}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const LoanSchedule s = schedule(loan.id, c.reference);
    std::vector<InstallmentStatus> statuses;
    for (const LoanScheduleRow& row : s.rows) statuses.push_back(row.status);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(s.summary.overdue, c.overdue);
  }
  const LoanSchedule s = schedule(loan.id);
  EXPECT_EQ(s.rows[0].paid, 40000);
  EXPECT_EQ(s.rows[0].remaining, 60000);
  EXPECT_EQ(s.rows[0].remaining_text, "600,00");
  EXPECT_EQ(s.rows[0].payment_text, "1.000,00");
  EXPECT_FALSE(s.rows[0].editable);
  EXPECT_TRUE(s.rows[1].editable);
  EXPECT_EQ(s.summary.remaining, 260000);
  EXPECT_EQ(s.summary.next_installment_id, rows[0].id);
  EXPECT_EQ(s.summary.next_amount, 60000);
  EXPECT_EQ(s.summary.paid_count, 0);
  // The manual loan's booked debt is what its instalments still hold.
  EXPECT_EQ(s.summary.balance, 260000);
}

TEST_F(LoanTest, APaymentIsSplitInterestThenTaxThenPrincipal) {
  // One instalment of principal 800, interest 150 and tax 50.
  NewLoanInput input = calculated("8,00", "18,75", 1);
  input.tax1_percent = "33,3333";
  const LoanSummary loan = create(input);
  const std::int64_t row = first_installment(loan.id);
  ASSERT_EQ(schedule(loan.id).rows[0].payment, 1000);
  ASSERT_EQ(schedule(loan.id).rows[0].tax, 50);

  struct Case {
    const char* amount;
    const char* lines;  // empty: refused with payment_exceeds_remaining
    const char* row;  // principal, interest and tax applied
    InstallmentStatus status;
  };
  using S = InstallmentStatus;
  const std::string id = std::to_string(row);
  const std::vector<Case> cases = {
      {"10,01", "", "", S::Due},
      {"1,00", "INTEREST 100, BANK -100", "0 100 0", S::Partial},  // wholly to interest
      {"4,00", "LOAN 300, INTEREST 50, LOAN_FEES 50, BANK -400", "300 50 50", S::Partial},
      {"5,01", "", "", S::Partial},
      {"5,00", "LOAN 500, BANK -500", "500 0 0", S::Paid},
      {"0,01", "", "", S::Paid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const auto posted = post_loan_installment_payment(db(), book_.id, loan.id, payment(row, c.amount));
    if (!*c.lines) {
      ASSERT_FALSE(posted.has_value());
      EXPECT_EQ(posted.error(), AppError::business_rule("payment_exceeds_remaining"));
    } else {
      ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
      EXPECT_EQ(lines_of(posted->entry_id), c.lines);
      EXPECT_EQ(payment_row(posted->entry_id), id + " " + c.row + " 0");
      EXPECT_EQ(header_of(posted->entry_id), "LOAN_INSTALLMENT|2026-04-20|Ev · 1. taksit");
    }
    EXPECT_EQ(schedule(loan.id).rows[0].status, c.status);
  }
  const LoanSchedule s = schedule(loan.id);
  EXPECT_TRUE(s.summary.closed);
  EXPECT_EQ(s.summary.paid_count, 1);
  EXPECT_EQ(s.summary.balance, 0);
  EXPECT_EQ(post_loan_payoff(db(), book_.id, loan.id, payoff("1")).error().code, "loan_already_closed");
}

TEST_F(LoanTest, AnExtraFeeIsPaidBesideThePlan) {
  const LoanSummary loan = create(manual("100", 2));
  const std::int64_t row = first_installment(loan.id);
  LoanPaymentInput input = payment(row, "40");
  input.extra_fee = "0,25";
  const std::int64_t entry = pay(loan.id, input);
  EXPECT_EQ(lines_of(entry), "LOAN 4000, LOAN_FEES 25, BANK -4025");
  EXPECT_EQ(payment_row(entry), std::to_string(row) + " 4000 0 0 25");
  EXPECT_EQ(schedule(loan.id).rows[0].paid, 4000);

  input.extra_fee = " 0 ";
  EXPECT_EQ(lines_of(pay(loan.id, input)), "LOAN 4000, BANK -4000");
  input.extra_fee = "-1";
  EXPECT_EQ(post_loan_installment_payment(db(), book_.id, loan.id, input).error().code, "amount_must_be_positive");

  // The detail shows the fee in the payment, newest first.
  const LoanDetail detail = load_loan_detail(db(), book_.id, loan.id, kToday).value();
  ASSERT_EQ(detail.payments.size(), 2u);
  EXPECT_EQ(detail.payments[0].amount, 4000);
  EXPECT_EQ(detail.payments[1], (LoanPaymentItem{.id = entry, .date = date_of("2026-04-20"), .amount = 4025,
                                                 .seq = std::int64_t{1}}));
  EXPECT_EQ(detail.rate_text, std::nullopt);
  EXPECT_EQ(detail.balance_text, "120,00");
}

TEST_F(LoanTest, PaymentRefusals) {
  const LoanSummary loan = create(manual("100", 2));
  const LoanSummary other = create(with(manual("100", 2), [](auto& i) { i.name = "Tekne"; }));
  const std::int64_t row = first_installment(loan.id);
  auto from = [&](std::optional<std::int64_t> account) {
    LoanPaymentInput input = payment(row, "10");
    input.account_id = account;
    return input;
  };
  struct Case {
    const char* name;
    std::int64_t loan;
    LoanPaymentInput input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"zero", loan.id, payment(row, "0"), "amount_must_be_positive"},
      {"unreadable", loan.id, payment(row, "on"), "invalid_amount"},
      {"unknown loan", 9999, payment(row, "10"), "loan_not_found"},
      {"another loan's instalment", loan.id, payment(first_installment(other.id), "10"), "installment_not_found"},
      {"more than the instalment", loan.id, payment(row, "100,01"), "payment_exceeds_remaining"},
      {"no account", loan.id, from(std::nullopt), "account_required"},
      {"a card", loan.id, from(book_.card.id), "invalid_account_kind"},
      {"dollars", loan.id, from(book_.foreign_cash.id), "debt_needs_base_account"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posted = post_loan_installment_payment(db(), book_.id, c.loan, c.input);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
}

TEST_F(LoanTest, EarlyClosingOfACalculatedLoanChargesInterestAndFee) {
  const LoanSummary loan = create(calculated("500,00", "2", 6));
  ASSERT_EQ(schedule(loan.id).summary.balance, 50000);
  const auto posted = post_loan_payoff(db(), book_.id, loan.id, payoff("520,00", "5,00"));
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_EQ(lines_of(posted->entry_id), "LOAN 50000, INTEREST 1500, LOAN_FEES 500, BANK -52000");
  EXPECT_EQ(payment_row(posted->entry_id), "- 50000 1500 0 500");
  EXPECT_EQ(header_of(posted->entry_id), "LOAN_INSTALLMENT|2026-05-10|Ev · erken kapatma");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(name || ':' || is_system, ',') FROM (SELECT * FROM accounts WHERE "
                             "subtype IN ('INTEREST', 'LOAN_FEES') ORDER BY id)"),
            "Kredi faizi:1,Kredi vergi ve masrafı:1");
  EXPECT_EQ(post_loan_payoff(db(), book_.id, loan.id, payoff("1")).error(),
            AppError::business_rule("loan_already_closed"));
}

TEST_F(LoanTest, EarlyClosingOfAManualLoanForLessGoesToAdjustment) {
  const LoanSummary loan = create(manual("100,00", 12));
  ASSERT_EQ(loan.balance, 120000);
  const auto posted = post_loan_payoff(db(), book_.id, loan.id, payoff("1.000,00"));
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_EQ(lines_of(posted->entry_id), "LOAN 120000, BANK -100000, ADJUSTMENT -20000");
  EXPECT_EQ(payment_row(posted->entry_id), "- 120000 0 0 0");
}

TEST_F(LoanTest, PayoffRefusals) {
  const LoanSummary loan = create(manual("100,00", 12));
  auto from = [&](std::optional<std::int64_t> account, std::optional<std::string> fee) {
    LoanPayoffInput input = payoff("100", std::move(fee));
    input.account_id = account;
    return input;
  };
  struct Case {
    const char* name;
    LoanPayoffInput input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"zero", payoff("0"), "amount_must_be_positive"},
      {"unreadable fee", payoff("100", "beş"), "invalid_amount"},
      {"fee above the amount", payoff("100", "100,01"), "amount_must_be_positive"},
      {"negative fee", payoff("100", "-1"), "amount_must_be_positive"},
      // The account is checked before the fee's size.
      {"negative fee from a card", from(book_.card.id, "-1"), "invalid_account_kind"},
      {"no account", from(std::nullopt, std::nullopt), "account_required"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posted = post_loan_payoff(db(), book_.id, loan.id, c.input);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
  EXPECT_EQ(post_loan_payoff(db(), book_.id, 9999, payoff("1")).error().code, "loan_not_found");
}

TEST_F(LoanTest, EarlyClosingCancelsTheOpenRowsUntilItIsVoided) {
  const LoanSummary loan = create(manual("100", 3));
  const std::vector<LoanScheduleRow> rows = schedule(loan.id).rows;
  pay(loan.id, payment(rows[0].id, "100"));
  pay(loan.id, payment(rows[1].id, "30"));
  const auto closing = post_loan_payoff(db(), book_.id, loan.id, payoff("150"));
  ASSERT_TRUE(closing.has_value()) << closing.error().one_line();

  using S = InstallmentStatus;
  LoanSchedule s = schedule(loan.id);
  EXPECT_EQ(s.rows[0].status, S::Paid);
  EXPECT_EQ(s.rows[1].status, S::Cancelled);
  EXPECT_EQ(s.rows[1].remaining, 7000);
  EXPECT_EQ(s.rows[2].status, S::Cancelled);
  for (const LoanScheduleRow& row : s.rows) EXPECT_FALSE(row.editable);
  EXPECT_TRUE(s.summary.closed);
  EXPECT_EQ(s.summary.remaining, 0);
  EXPECT_EQ(s.summary.next_installment_id, std::nullopt);
  EXPECT_EQ(s.summary.next_amount, 0);
  EXPECT_EQ(post_loan_installment_payment(db(), book_.id, loan.id, payment(rows[2].id, "1")).error(),
            AppError::business_rule("loan_already_closed"));

  ASSERT_TRUE(void_entry(db(), book_.id, closing->entry_id, "yanlış").has_value());
  s = schedule(loan.id);
  EXPECT_EQ(s.rows[1].status, S::Partial);
  EXPECT_EQ(s.rows[2].status, S::Due);
  EXPECT_TRUE(s.rows[2].editable);
  EXPECT_FALSE(s.summary.closed);
  EXPECT_EQ(s.summary.remaining, 17000);
  EXPECT_EQ(s.summary.next_installment_id, rows[1].id);
}

TEST_F(LoanTest, ARepeatedPaymentKeyAnswersTheFirstEntryEvenOnceClosed) {
  const LoanSummary loan = create(manual("100", 2));
  LoanPaymentInput input = payment(first_installment(loan.id), "100");
  input.idempotency_key = "pay-1";
  const std::int64_t first = pay(loan.id, input);
  LoanPayoffInput closing = payoff("100");
  closing.idempotency_key = "close-1";
  const auto closed = post_loan_payoff(db(), book_.id, loan.id, closing);
  ASSERT_TRUE(closed.has_value()) << closed.error().one_line();
  const auto before = ledger_counts(db());
  EXPECT_EQ(post_loan_installment_payment(db(), book_.id, loan.id, input).value(),
            (PostingResult{.entry_id = first, .duplicate = true}));
  EXPECT_EQ(post_loan_payoff(db(), book_.id, loan.id, closing).value(),
            (PostingResult{.entry_id = closed->entry_id, .duplicate = true}));
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(LoanTest, VoidingEveryEntryOfALoanLeavesTheBalancesAsBefore) {
  const auto sums_before = account_sums();
  NewLoanInput input = calculated("1.200", "1,5", 4);
  input.account_id = book_.bank.id;
  input.fee = "12";
  const LoanSummary loan = create(input);
  const std::vector<LoanScheduleRow> rows = schedule(loan.id).rows;
  LoanPaymentInput first = payment(rows[0].id, "100");
  first.extra_fee = "3";
  const std::int64_t paid = pay(loan.id, first);
  const std::int64_t closing = post_loan_payoff(db(), book_.id, loan.id, payoff("1.000", "10")).value().entry_id;
  ASSERT_NE(account_sums(), sums_before);

  for (std::int64_t entry : {closing, paid, loan.open_entry_id})
    ASSERT_TRUE(void_entry(db(), book_.id, entry, "iptal").has_value());
  auto sums_after = account_sums();
  // Only the accounts the loan brought along are new, and they hold nothing.
  for (auto it = sums_after.begin(); it != sums_after.end();) {
    if (!sums_before.contains(it->first)) {
      EXPECT_EQ(it->second, 0) << "account " << it->first;
      it = sums_after.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(sums_after, sums_before);
  // A loan whose opening entry is voided is gone.
  EXPECT_EQ(load_loan_detail(db(), book_.id, loan.id, kToday).error(), AppError::business_rule("loan_not_found"));
  EXPECT_TRUE(load_loan_list(db(), book_.id, kToday).value().empty());
}

TEST_F(LoanTest, DetailTexts) {
  struct Case {
    const char* rate;
    const char* text;
  };
  for (const Case& c : {Case{"1,25", "1,25"}, Case{"100", "100"}, Case{"0", "0"}, Case{"2,5000", "2,5"}}) {
    SCOPED_TRACE(c.rate);
    const LoanSummary loan = create(with(calculated("1.000", c.rate, 3), [&](auto& i) { i.name = c.rate; }));
    const auto detail = load_loan_detail(db(), book_.id, loan.id, kToday);
    ASSERT_TRUE(detail.has_value()) << detail.error().one_line();
    EXPECT_EQ(detail->rate_text, std::string(c.text));
    EXPECT_EQ(detail->balance_text, "1.000,00");
    EXPECT_EQ(detail->installments.size(), 3u);
  }
  // A booked debt below zero is shown as zero but kept in the figure.
  const LoanSummary loan = create(manual("100", 1));
  testing::post_test_entry(db(), book_.id,
                           testing::two_line_draft(EntryKind::LoanInstallment, date_of("2026-04-02"),
                                                   AccountRef{.id = query_int(db(), "SELECT account_id FROM loans "
                                                                                    "ORDER BY id DESC LIMIT 1"),
                                                              .subtype = AccountSubtype::Loan,
                                                              .currency = "TRY"},
                                                   book_.bank, 15000));
  const LoanDetail detail = load_loan_detail(db(), book_.id, loan.id, kToday).value();
  EXPECT_EQ(detail.loan.balance, -5000);
  EXPECT_EQ(detail.balance_text, "0,00");
}

TEST_F(LoanTest, TheListShowsOpenLoansFirst) {
  const LoanSummary closed = create(with(manual("100", 1), [](auto& i) { i.name = "Eski"; }));
  pay(closed.id, payment(first_installment(closed.id), "100"));
  const LoanSummary a = create(manual("100", 2));
  const LoanSummary b = create(calculated("1.000", "2", 3));
  const auto list = load_loan_list(db(), book_.id, kToday);
  ASSERT_TRUE(list.has_value()) << list.error().one_line();
  std::vector<std::int64_t> ids;
  for (const LoanSummary& s : *list) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{a.id, b.id, closed.id}));
  EXPECT_TRUE(list->back().closed);
  EXPECT_EQ(list->back().paid_count, 1);
}

TEST_F(LoanTest, PaidSumsOutside64BitsAreRefused) {
  const LoanSummary loan = create(manual("100", 2));
  const std::int64_t row = first_installment(loan.id);
  for (int i = 0; i < 2; ++i) {
    const std::int64_t entry = testing::post_test_expense(db(), book_, "2026-04-05", 100);
    ASSERT_TRUE(insert_loan_payment(db(), book_.id, loan.id,
                                    LoanPayment{.entry_id = entry,
                                                .date = date_of("2026-04-05"),
                                                .installment_id = row,
                                                .principal = 0,
                                                .interest = std::numeric_limits<Amount>::max() - 1,
                                                .tax = 0,
                                                .fee = 0})
                    .has_value());
  }
  EXPECT_EQ(build_loan_schedule(db(), book(), loan.id, kToday).error().code, "amount_overflow");
  EXPECT_EQ(load_loan_list(db(), book_.id, kToday).error().code, "amount_overflow");
}

// --- editing a plan row ---------------------------------------------------------------

TEST_F(LoanTest, OptionalAmountsForThePlanEditor) {
  struct Case {
    std::optional<std::string> text;
    Amount default_amount;
    Result<Amount> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 700, Amount{700}},
      {"  ", -5, Amount{-5}},
      {"0", 700, Amount{0}},
      {"2,5", 700, Amount{250}},
      {"-1", 700, fail(AppError::validation("amount_must_be_positive"))},
      {"1,001", 700, fail(AppError::validation("too_many_decimals"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<none>"));
    EXPECT_EQ(parse_optional_amount(db(), "TRY", c.text, c.default_amount), c.expected);
  }
  EXPECT_EQ(parse_optional_amount(db(), "XXX", "5", 0).error().code, "unknown_currency");
}

TEST_F(LoanTest, ThePrincipalFixedError) {
  const LoanInstallment installment{.id = 1, .seq = 1, .due_date = kToday, .principal = 150000, .interest = 0,
                                    .tax = 0};
  EXPECT_EQ(installment_principal_fixed_error(db(), "TRY", installment),
            with_param(AppError::business_rule("installment_principal_fixed"), "principal", "1.500,00"));
  EXPECT_EQ(installment_principal_fixed_error(db(), "XXX", installment).params.at("principal"), "");
}

}  // namespace
}  // namespace ov
