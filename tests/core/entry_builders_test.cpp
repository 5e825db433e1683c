// Entry draft builders: line order, signs, refusals, and that every draft
// they build balances and passes validation.
#include "core/entry_builders.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov {
namespace {

using S = AccountSubtype;

constexpr Amount kMax = std::numeric_limits<Amount>::max();
constexpr Amount kMin = std::numeric_limits<Amount>::min();

AccountRef A(std::int64_t id, S subtype, std::string currency = "TRY") { return {id, subtype, std::move(currency)}; }

const AccountRef kCash = A(1, S::Cash);
const AccountRef kBank = A(2, S::Bank);
const AccountRef kUsdBank = A(3, S::Bank, "USD");
const AccountRef kUsdCash = A(4, S::Cash, "USD");
const AccountRef kGold = A(5, S::Holding, "XAU-GRAM");
const AccountRef kReceivable = A(6, S::Receivable);
const AccountRef kPayable = A(7, S::Payable);
const AccountRef kGain = A(8, S::RealizedGain);
const AccountRef kLoss = A(9, S::RealizedLoss);
const AccountRef kLoan = A(10, S::Loan);
const AccountRef kInterest = A(11, S::Interest);
const AccountRef kLoanFees = A(12, S::LoanFees);
const AccountRef kAdjustment = A(13, S::Adjustment);
const AccountRef kOpening = A(14, S::Opening);
const AccountRef kTransferFee = A(15, S::TransferFee);
const AccountRef kExpenseCat = A(16, S::ExpenseCategory);
const AccountRef kIncomeCat = A(17, S::IncomeCategory);
const AccountRef kVatIn = A(18, S::VatInput);
const AccountRef kVatOut = A(19, S::VatOutput);
const AccountRef kCard = A(20, S::CreditCard);

Date day() { return Date::make(2025, 3, 7).value(); }

// What a line is expected to be; an absent foreign amount means none.
struct Want {
  std::int64_t account;
  Amount amount;
  std::optional<Amount> foreign = std::nullopt;
};

void expect_lines(const EntryDraft& d, const std::vector<Want>& want, const char* what) {
  ASSERT_EQ(d.lines.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(d.lines[i].account.id, want[i].account) << what << " line " << i;
    EXPECT_EQ(d.lines[i].amount, want[i].amount) << what << " line " << i;
    EXPECT_EQ(d.lines[i].foreign_amount, want[i].foreign) << what << " line " << i;
  }
}

// Every draft a builder makes from consistent facts must be storable.
void expect_storable(const EntryDraft& d, const char* what) {
  Amount sum = 0;
  for (const Line& l : d.lines) sum += l.amount;
  EXPECT_EQ(sum, 0) << what;
  auto v = d.validate("TRY");
  EXPECT_TRUE(v.has_value()) << what << ": " << (v ? "" : v.error().code);
}

void expect_error(const Result<EntryDraft>& r, std::string_view code, const char* what) {
  ASSERT_FALSE(r.has_value()) << what;
  EXPECT_EQ(r.error().code, code) << what;
  EXPECT_TRUE(r.error().params.empty()) << what;
}

TEST(TwoLineDraft, PartyOnlyOnReceivableAndPayableLines) {
  auto d = two_line_draft(EntryKind::Collection, day(), kBank, kReceivable, 5000, 42, "  tahsilat ").value();
  expect_lines(d, {{2, 5000}, {6, -5000}}, "collection");
  EXPECT_EQ(d.lines[0].party_id, std::nullopt);
  EXPECT_EQ(d.lines[1].party_id, 42);
  EXPECT_EQ(d.party_id, 42);
  EXPECT_EQ(d.kind, EntryKind::Collection);
  EXPECT_EQ(d.date, day());
  EXPECT_EQ(d.description, "  tahsilat ");
  expect_storable(d, "collection");

  auto p = two_line_draft(EntryKind::PayableNew, day(), kCash, kPayable, 1, 3, " \t").value();
  EXPECT_EQ(p.lines[1].party_id, 3);
  EXPECT_EQ(p.description, std::nullopt);
  expect_storable(p, "payable");

  auto card = two_line_draft(EntryKind::CardPayment, day(), kCard, kBank, 700, 9, std::nullopt).value();
  EXPECT_EQ(card.party_id, 9);
  EXPECT_EQ(card.lines[0].party_id, std::nullopt);
  EXPECT_EQ(card.lines[1].party_id, std::nullopt);
  expect_storable(card, "card payment");

  for (Amount bad : {Amount{0}, Amount{-1}, kMin})
    expect_error(two_line_draft(EntryKind::Collection, day(), kBank, kReceivable, bad, 1, std::nullopt),
                 "amount_must_be_positive", "non-positive");
}

TEST(TransferDraft, LinesWithAndWithoutFee) {
  auto plain = transfer_draft(day(), kCash, kBank, 1000, std::nullopt, 0, "x").value();
  expect_lines(plain, {{2, 1000}, {1, -1000}}, "no fee");
  EXPECT_EQ(plain.kind, EntryKind::Transfer);
  EXPECT_EQ(plain.description, "x");
  expect_storable(plain, "no fee");

  // Without a fee account any fee is ignored.
  auto ignored = transfer_draft(day(), kCash, kBank, 1000, std::nullopt, -5, std::nullopt).value();
  expect_lines(ignored, {{2, 1000}, {1, -1000}}, "fee ignored");

  auto fee = transfer_draft(day(), kCash, kBank, 1000, kTransferFee, 25, std::nullopt).value();
  expect_lines(fee, {{2, 1000}, {1, -1000}, {15, 25}, {1, -25}}, "fee");
  expect_storable(fee, "fee");
}

TEST(TransferDraft, RefusesInOrder) {
  struct Case { const char* what; AccountRef from, to; Amount amount; std::optional<AccountRef> fee_account; Amount fee;
                const char* code; };
  const Case cases[] = {
      {"amount before same account", kCash, kCash, 0, std::nullopt, 0, "amount_must_be_positive"},
      {"same account even with a fee", kCash, kCash, 10, kTransferFee, 5, "transfer_same_account"},
      {"same id, other currency", kCash, A(1, S::Bank, "USD"), 10, std::nullopt, 0, "transfer_same_account"},
      {"currency mismatch", kCash, kUsdBank, 10, std::nullopt, 0, "transfer_currency_mismatch"},
      {"currency before fee", kCash, kUsdBank, 10, kTransferFee, 0, "transfer_currency_mismatch"},
      {"fee of 0 with fee account", kCash, kBank, 10, kTransferFee, 0, "amount_must_be_positive"},
      {"negative fee", kCash, kBank, 10, kTransferFee, -1, "amount_must_be_positive"},
  };
  for (const auto& c : cases)
    expect_error(transfer_draft(day(), c.from, c.to, c.amount, c.fee_account, c.fee, std::nullopt), c.code, c.what);
}

TEST(ForeignTransferDraft, MovesCostAndForeignAmount) {
  auto d = foreign_transfer_draft(day(), kUsdBank, kUsdCash, 100, 3250, 32500000, std::nullopt).value();
  expect_lines(d, {{4, 3250, 100}, {3, -3250, -100}}, "usd");
  EXPECT_EQ(d.lines[0].rate_micro, 32500000);
  EXPECT_EQ(d.lines[1].rate_micro, 32500000);
  expect_storable(d, "usd");

  struct Case { const char* what; AccountRef from, to; Amount foreign, base; const char* code; };
  const Case cases[] = {
      {"foreign amount 0", kUsdBank, kUsdBank, 0, 0, "amount_must_be_positive"},
      {"same account", kUsdBank, kUsdBank, 100, 0, "transfer_same_account"},
      {"currencies differ", kUsdBank, kGold, 100, 0, "transfer_currency_mismatch"},
      {"no cost", kUsdBank, kUsdCash, 100, 0, "holding_has_no_cost"},
      {"negative cost", kUsdBank, kUsdCash, 100, -1, "holding_has_no_cost"},
  };
  for (const auto& c : cases)
    expect_error(foreign_transfer_draft(day(), c.from, c.to, c.foreign, c.base, 1, std::nullopt), c.code, c.what);
}

TEST(HoldingPurchaseDraft, BuysQuantityForAmount) {
  auto d = holding_purchase_draft(day(), kGold, kBank, 10000, 350000, 35000000, "altın").value();
  expect_lines(d, {{5, 350000, 10000}, {2, -350000}}, "gold");
  EXPECT_EQ(d.kind, EntryKind::Exchange);
  EXPECT_EQ(d.lines[0].rate_micro, 35000000);
  EXPECT_EQ(d.lines[1].rate_micro, std::nullopt);
  expect_storable(d, "gold");
  expect_error(holding_purchase_draft(day(), kGold, kBank, 0, 1, 1, std::nullopt), "amount_must_be_positive", "qty");
  expect_error(holding_purchase_draft(day(), kGold, kBank, 1, 0, 1, std::nullopt), "amount_must_be_positive", "amt");
}

TEST(HoldingSaleDraft, BooksGainOrLossOnAThirdLine) {
  struct Case { const char* what; Amount proceeds, cost, gain; std::vector<Want> want; };
  const Case cases[] = {
      {"gain", 5000, 4000, 1000, {{2, 5000}, {5, -4000, -3}, {8, -1000}}},
      {"even", 4000, 4000, 0, {{2, 4000}, {5, -4000, -3}}},
      {"loss", 3000, 4000, -1000, {{2, 3000}, {5, -4000, -3}, {9, 1000}}},
  };
  for (const auto& c : cases) {
    auto d = holding_sale_draft(day(), kGold, kBank, 3, c.proceeds, 7, c.cost, c.gain, kGain, kLoss, std::nullopt);
    ASSERT_TRUE(d.has_value()) << c.what;
    expect_lines(*d, c.want, c.what);
    EXPECT_EQ(d->lines[1].rate_micro, 7) << c.what;
    expect_storable(*d, c.what);
  }

  // The figures straight from split_holding_sale balance by construction.
  HoldingSale sale = split_holding_sale(3, 100, 1, 10).value();
  auto d = holding_sale_draft(day(), kGold, kCash, 1, 10, 1, sale.cost_of_sold, sale.gain, kGain, kLoss, std::nullopt);
  expect_lines(d.value(), {{1, 10}, {5, -33, -1}, {9, 23}}, "split");
  expect_storable(d.value(), "split");

  struct Bad { const char* what; std::int64_t qty; Amount proceeds, cost, gain; const char* code; };
  const Bad bad[] = {
      {"quantity", 0, 1, 1, 0, "amount_must_be_positive"},
      {"proceeds", 1, 0, 0, 0, "amount_must_be_positive"},
      {"cost", 1, 1, 0, 1, "holding_has_no_cost"},
      {"loss beyond range", 1, 1, 1, kMin, "amount_overflow"},
  };
  for (const auto& c : bad)
    expect_error(holding_sale_draft(day(), kGold, kBank, c.qty, c.proceeds, 1, c.cost, c.gain, kGain, kLoss,
                                    std::nullopt),
                 c.code, c.what);
}

// An expense paid from a USD account, its line first made at the day's value.
EntryDraft usd_expense(Amount day_value) {
  EntryDraft d;
  d.kind = EntryKind::Expense;
  d.date = day();
  d.description = "yurt dışı";
  Line cat;
  cat.account = kExpenseCat;
  cat.amount = day_value;
  Line usd;
  usd.account = kUsdBank;
  usd.amount = -day_value;
  d.lines = {cat, usd};
  return d;
}

TEST(AttachHoldingCost, CompletesTheForeignLine) {
  struct Case { const char* what; Amount day_value, cost; std::vector<Want> want; };
  const Case cases[] = {
      {"gain", 3500, 3000, {{16, 3500}, {3, -3000, -100}, {8, -500}}},
      {"loss", 3500, 4000, {{16, 3500}, {3, -4000, -100}, {9, 500}}},
      {"even", 3500, 3500, {{16, 3500}, {3, -3500, -100}}},
  };
  for (const auto& c : cases) {
    // Holding 200 dollars costing 2 x cost; 100 of them go at the day's value.
    HoldingSale sale = split_holding_sale(200, 2 * c.cost, 100, c.day_value).value();
    auto d = attach_holding_cost(usd_expense(c.day_value), 3, 100, 35000000, sale, kGain, kLoss);
    ASSERT_TRUE(d.has_value()) << c.what;
    expect_lines(*d, c.want, c.what);
    EXPECT_EQ(d->lines[1].rate_micro, 35000000) << c.what;
    EXPECT_EQ(d->description, "yurt dışı") << c.what;
    EXPECT_EQ(d->kind, EntryKind::Expense) << c.what;
    expect_storable(*d, c.what);
  }

  // Money coming in only gets its quantity and rate.
  EntryDraft income = usd_expense(-3500);
  income.kind = EntryKind::Income;
  income.lines[0].account = kIncomeCat;
  auto in = attach_holding_cost(income, 3, 100, 35000000, std::nullopt, kGain, kLoss).value();
  expect_lines(in, {{17, -3500}, {3, 3500, 100}}, "incoming");
  EXPECT_EQ(in.lines[1].rate_micro, 35000000);
  expect_storable(in, "incoming");
}

TEST(AttachHoldingCost, RefusesInOrder) {
  EntryDraft twice = usd_expense(3500);
  twice.lines[0].account = kUsdBank;
  const HoldingSale sale{100, 3000, 3000, 500};
  const HoldingSale no_cost{100, 0, 0, 3500};
  struct Case { const char* what; EntryDraft d; std::int64_t account, qty; std::optional<HoldingSale> sale;
                const char* code; };
  const Case cases[] = {
      {"quantity first", usd_expense(3500), 99, 0, sale, "amount_must_be_positive"},
      {"no line on the account", usd_expense(3500), 99, 100, sale, "entry_currency_violation"},
      {"two lines on the account", twice, 3, 100, sale, "entry_currency_violation"},
      {"outgoing without a sale", usd_expense(3500), 3, 100, std::nullopt, "holding_has_no_cost"},
      {"outgoing without cost", usd_expense(3500), 3, 100, no_cost, "holding_has_no_cost"},
      {"loss beyond range", usd_expense(3500), 3, 100, HoldingSale{0, 0, 1, kMin}, "amount_overflow"},
  };
  for (const auto& c : cases) {
    auto r = attach_holding_cost(c.d, c.account, c.qty, 1, c.sale, kGain, kLoss);
    expect_error(r, c.code, c.what);
  }
  EXPECT_EQ(attach_holding_cost(twice, 3, 100, 1, sale, kGain, kLoss).error().kind, ErrorKind::Integrity);
}

TEST(LoanDrawdownDraft, WithAndWithoutFee) {
  auto plain = loan_drawdown_draft(day(), kBank, kLoan, 100000, std::nullopt, 0).value();
  expect_lines(plain, {{2, 100000}, {10, -100000}}, "plain");
  EXPECT_EQ(plain.kind, EntryKind::LoanDrawdown);
  EXPECT_EQ(plain.description, std::nullopt);
  expect_storable(plain, "plain");
  auto fee = loan_drawdown_draft(day(), kBank, kLoan, 100000, kLoanFees, 1500).value();
  expect_lines(fee, {{2, 100000}, {10, -100000}, {12, 1500}, {2, -1500}}, "fee");
  expect_storable(fee, "fee");

  expect_error(loan_drawdown_draft(day(), kBank, kLoan, 0, kLoanFees, 1), "amount_must_be_positive", "amount");
  expect_error(loan_drawdown_draft(day(), kBank, kLoan, 1, kLoanFees, 0), "amount_must_be_positive", "fee");
}

TEST(LoanInstallmentDraft, LeavesOutZeroParts) {
  struct Case { const char* what; Amount principal, interest, tax; std::vector<Want> want; };
  const Case cases[] = {
      {"all parts", 1000, 500, 50, {{10, 1000}, {11, 500}, {12, 50}, {2, -1550}}},
      {"no principal", 0, 500, 50, {{11, 500}, {12, 50}, {2, -550}}},
      {"principal only", 1000, 0, 0, {{10, 1000}, {2, -1000}}},
  };
  for (const auto& c : cases) {
    auto d = loan_installment_draft(day(), kBank, kLoan, kInterest, kLoanFees, c.principal, c.interest, c.tax);
    ASSERT_TRUE(d.has_value()) << c.what;
    expect_lines(*d, c.want, c.what);
    EXPECT_EQ(d->kind, EntryKind::LoanInstallment);
    // A payment that reaches only interest and fees is an instalment too.
    expect_storable(*d, c.what);
  }
  struct Bad { const char* what; Amount principal, interest, tax; const char* code; };
  const Bad bad[] = {
      {"all zero", 0, 0, 0, "amount_must_be_positive"},   {"negative principal", -1, 5, 5, "amount_must_be_positive"},
      {"negative interest", 5, -1, 5, "amount_must_be_positive"}, {"negative tax", 5, 5, -1, "amount_must_be_positive"},
      {"sum beyond range", kMax, 1, 0, "amount_overflow"},  {"tax beyond range", kMax - 1, 1, 1, "amount_overflow"},
  };
  for (const auto& c : bad)
    expect_error(loan_installment_draft(day(), kBank, kLoan, kInterest, kLoanFees, c.principal, c.interest, c.tax),
                 c.code, c.what);
}

TEST(LoanPayoffDraft, InterestOrAdjustmentForTheDifference) {
  struct Case { const char* what; Amount principal, total, fee; std::vector<Want> want; };
  const Case cases[] = {
      {"more than principal", 10000, 10300, 100, {{10, 10000}, {11, 200}, {12, 100}, {2, -10300}}},
      {"less than principal", 10000, 9800, 0, {{10, 10000}, {2, -9800}, {13, -200}}},
      {"exactly", 10000, 10100, 100, {{10, 10000}, {12, 100}, {2, -10100}}},
      {"less with a fee", 10000, 10000, 300, {{10, 10000}, {12, 300}, {2, -10000}, {13, -300}}},
  };
  for (const auto& c : cases) {
    auto d = loan_payoff_draft(day(), kBank, kLoan, kInterest, kLoanFees, kAdjustment, c.principal, c.total, c.fee);
    ASSERT_TRUE(d.has_value()) << c.what;
    expect_lines(*d, c.want, c.what);
    EXPECT_EQ(d->kind, EntryKind::LoanInstallment);
    expect_storable(*d, c.what);
  }
  // A principal of 0 is passed through; validation refuses the zero line.
  auto zero = loan_payoff_draft(day(), kBank, kLoan, kInterest, kLoanFees, kAdjustment, 0, 500, 0).value();
  EXPECT_EQ(zero.validate("TRY").error().code, "entry_zero_line");

  struct Bad { const char* what; Amount principal, total, fee; const char* code; };
  const Bad bad[] = {
      {"total 0", 0, 0, 0, "amount_must_be_positive"},       {"fee above total", 100, 100, 101, "amount_must_be_positive"},
      {"negative fee", 100, 100, -1, "amount_must_be_positive"}, {"difference beyond range", kMin, 1, 0, "amount_overflow"},
  };
  for (const auto& c : bad)
    expect_error(loan_payoff_draft(day(), kBank, kLoan, kInterest, kLoanFees, kAdjustment, c.principal, c.total, c.fee),
                 c.code, c.what);
}

TEST(OpeningEntryDraft, LiabilitiesOpenWithACredit) {
  struct Case { AccountRef account; Amount sign; };
  const Case cases[] = {
      {kLoan, -1}, {kCard, -1}, {kPayable, -1}, {kVatOut, -1},
      {kBank, 1},  {kCash, 1},  {kReceivable, 1}, {kVatIn, 1}, {A(30, S::FixedAsset), 1},
  };
  for (const auto& c : cases) {
    OpeningBalanceInput in{c.account, 50000, std::nullopt, 77};
    auto d = opening_entry_draft(day(), in, kOpening).value();
    expect_lines(d, {{c.account.id, c.sign * 50000}, {14, -c.sign * 50000}}, std::string(as_str(c.account.subtype)).c_str());
    EXPECT_EQ(d.lines[0].party_id, 77);
    EXPECT_EQ(d.lines[1].party_id, std::nullopt);
    EXPECT_EQ(d.party_id, std::nullopt);
    EXPECT_EQ(d.kind, EntryKind::Opening);
    expect_storable(d, "opening");
  }

  OpeningBalanceInput usd{kUsdBank, 325000, ForeignBalance{10000, 32500000}, std::nullopt};
  auto d = opening_entry_draft(day(), usd, kOpening).value();
  expect_lines(d, {{3, 325000, 10000}, {14, -325000}}, "usd");
  EXPECT_EQ(d.lines[0].rate_micro, 32500000);
  expect_storable(d, "usd");
  OpeningBalanceInput usd_loan{A(31, S::Loan, "USD"), 325000, ForeignBalance{10000, 32500000}, std::nullopt};
  expect_lines(opening_entry_draft(day(), usd_loan, kOpening).value(), {{31, -325000, -10000}, {14, 325000}}, "usd loan");

  expect_error(opening_entry_draft(day(), {kBank, 0, std::nullopt, std::nullopt}, kOpening), "amount_must_be_positive",
               "amount");
  expect_error(opening_entry_draft(day(), {kUsdBank, 5, ForeignBalance{0, 1}, std::nullopt}, kOpening),
               "amount_must_be_positive", "foreign");
}

CategoryLineInput cat_line(const AccountRef& account, Amount amount, std::optional<LineVat> vat) {
  CategoryLineInput l;
  l.account = account;
  l.amount = amount;
  l.vat = vat;
  return l;
}

CategoryEntryInput category_input(const AccountRef& money, std::vector<CategoryLineInput> lines,
                                  std::optional<AccountRef> vat_account) {
  CategoryEntryInput in;
  in.date = day();
  in.account = money;
  in.lines = std::move(lines);
  in.vat_account = std::move(vat_account);
  return in;
}

TEST(CategoryEntryDraft, WorkedExamples) {
  const LineVat incl_ded{200000, true, true};
  const LineVat incl_nonded{200000, true, false};
  const LineVat excl_ded{200000, false, true};
  const LineVat excl_nonded{200000, false, false};
  struct Tax { Micro rate; Amount amount; TaxTreatment treatment; };
  struct Case {
    const char* what; EntryKind kind; bool expense, output; AccountRef money; CategoryLineInput line;
    std::vector<Want> want; std::optional<Tax> tax;
  };
  const Case cases[] = {
      {"expense, included, deductible", EntryKind::Expense, true, false, kCash, cat_line(kExpenseCat, 12000, incl_ded),
       {{16, 10000}, {18, 2000}, {1, -12000}}, Tax{200000, 2000, TaxTreatment::Deductible}},
      {"expense, included, not deductible", EntryKind::Expense, true, false, kCash,
       cat_line(kExpenseCat, 12000, incl_nonded), {{16, 12000}, {1, -12000}},
       Tax{200000, 2000, TaxTreatment::NonDeductible}},
      {"expense, excluded, deductible", EntryKind::Expense, true, false, kCard, cat_line(kExpenseCat, 10000, excl_ded),
       {{16, 10000}, {18, 2000}, {20, -12000}}, Tax{200000, 2000, TaxTreatment::Deductible}},
      {"expense, excluded, not deductible", EntryKind::Expense, true, false, kCash,
       cat_line(kExpenseCat, 10000, excl_nonded), {{16, 12000}, {1, -12000}},
       Tax{200000, 2000, TaxTreatment::NonDeductible}},
      {"expense without VAT", EntryKind::Expense, true, false, kBank, cat_line(kExpenseCat, 999, std::nullopt),
       {{16, 999}, {2, -999}}, std::nullopt},
      {"income, excluded", EntryKind::Income, false, true, kBank, cat_line(kIncomeCat, 1000, excl_nonded),
       {{17, -1000}, {19, -200}, {2, 1200}}, Tax{200000, -200, TaxTreatment::Output}},
      // Deductibility plays no part on the output side.
      {"income, included", EntryKind::Income, false, true, kCash, cat_line(kIncomeCat, 1200, incl_ded),
       {{17, -1000}, {19, -200}, {1, 1200}}, Tax{200000, -200, TaxTreatment::Output}},
      {"included at 18 %", EntryKind::Income, false, true, kCash, cat_line(kIncomeCat, 100, LineVat{180000, true, false}),
       {{17, -85}, {19, -15}, {1, 100}}, Tax{180000, -15, TaxTreatment::Output}},
      {"included at 100 %", EntryKind::Expense, true, false, kCash, cat_line(kExpenseCat, 5, LineVat{1000000, true, true}),
       {{16, 3}, {18, 2}, {1, -5}}, Tax{1000000, 2, TaxTreatment::Deductible}},
      {"excluded rounds half away", EntryKind::Expense, true, false, kCash,
       cat_line(kExpenseCat, 5, LineVat{100000, false, true}), {{16, 5}, {18, 1}, {1, -6}},
       Tax{100000, 1, TaxTreatment::Deductible}},
      // A rate of 0 keeps the tax part but books no VAT line, so needs no VAT account.
      {"deductible at 0 %", EntryKind::Expense, true, false, kCash, cat_line(kExpenseCat, 700, LineVat{0, false, true}),
       {{16, 700}, {1, -700}}, Tax{0, 0, TaxTreatment::Deductible}},
  };
  for (const auto& c : cases) {
    const bool zero_rate = c.line.vat && c.line.vat->rate_micro == 0;
    std::optional<AccountRef> vat_account;
    if (!zero_rate) vat_account = c.output ? kVatOut : kVatIn;
    auto d = category_entry_draft(c.kind, category_input(c.money, {c.line}, vat_account), c.expense, c.output);
    ASSERT_TRUE(d.has_value()) << c.what << ": " << d.error().code;
    expect_lines(*d, c.want, c.what);
    EXPECT_EQ(d->kind, c.kind);
    const auto& tax = d->lines[0].tax;
    ASSERT_EQ(tax.has_value(), c.tax.has_value()) << c.what;
    if (c.tax) {
      EXPECT_EQ(tax->rate_micro, c.tax->rate) << c.what;
      EXPECT_EQ(tax->amount, c.tax->amount) << c.what;
      EXPECT_EQ(tax->treatment, c.tax->treatment) << c.what;
    }
    for (std::size_t i = 1; i < d->lines.size(); ++i) EXPECT_EQ(d->lines[i].tax, std::nullopt) << c.what;
    expect_storable(*d, c.what);
  }
}

TEST(CategoryEntryDraft, CarriesLineFactsPartyAndDescription) {
  CategoryLineInput first = cat_line(kExpenseCat, 12000, LineVat{200000, true, true});
  first.activity_id = 5;
  first.quantity_micro = 2500000;
  first.memo = "gübre";
  CategoryLineInput second = cat_line(A(21, S::ExpenseCategory), 300, std::nullopt);
  second.activity_id = 6;
  CategoryEntryInput in = category_input(kPayable, {first, second}, kVatIn);
  in.party_id = 44;
  in.description = "\u00a0";
  auto d = category_entry_draft(EntryKind::Expense, in, true, false).value();
  expect_lines(d, {{16, 10000}, {18, 2000}, {21, 300}, {7, -12300}}, "two categories");
  EXPECT_EQ(d.lines[0].activity_id, 5);
  EXPECT_EQ(d.lines[0].quantity_micro, 2500000);
  EXPECT_EQ(d.lines[0].memo, "gübre");
  // The VAT line takes the activity of its category line and nothing else.
  EXPECT_EQ(d.lines[1].activity_id, 5);
  EXPECT_EQ(d.lines[1].quantity_micro, std::nullopt);
  EXPECT_EQ(d.lines[1].memo, std::nullopt);
  EXPECT_EQ(d.lines[2].activity_id, 6);
  // The party goes on the draft, and on the money line only for a payable.
  EXPECT_EQ(d.party_id, 44);
  EXPECT_EQ(d.lines[3].party_id, 44);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.lines[i].party_id, std::nullopt);
  EXPECT_EQ(d.description, std::nullopt);
  expect_storable(d, "two categories");

  in.account = kCash;
  in.description = " nakit ";
  auto cash = category_entry_draft(EntryKind::Expense, in, true, false).value();
  EXPECT_EQ(cash.party_id, 44);
  EXPECT_EQ(cash.lines.back().party_id, std::nullopt);
  EXPECT_EQ(cash.description, " nakit ");
}

TEST(CategoryEntryDraft, RefusesInOrder) {
  const LineVat out_vat{200000, false, false};
  struct Case {
    const char* what; std::vector<CategoryLineInput> lines; std::optional<AccountRef> vat_account; bool output;
    const char* code;
  };
  const Case cases[] = {
      {"no category", {}, kVatOut, true, "entry_needs_a_category"},
      {"zero amount", {cat_line(kIncomeCat, 0, std::nullopt)}, kVatOut, true, "amount_must_be_positive"},
      {"later zero amount", {cat_line(kIncomeCat, 5, std::nullopt), cat_line(kIncomeCat, -5, std::nullopt)}, kVatOut,
       true, "amount_must_be_positive"},
      {"output VAT without account", {cat_line(kIncomeCat, 1000, out_vat)}, std::nullopt, true, "vat_account_required"},
      {"deductible VAT without account", {cat_line(kExpenseCat, 1000, LineVat{200000, true, true})}, std::nullopt, false,
       "vat_account_required"},
      // Nothing is left of the line once its VAT is taken out.
      {"net rounds to 0", {cat_line(kExpenseCat, 1, LineVat{3000000, true, true})}, kVatIn, false,
       "amount_must_be_positive"},
      {"gross beyond range", {cat_line(kExpenseCat, kMax, LineVat{200000, false, false})}, kVatIn, false,
       "amount_overflow"},
      {"rate beyond range", {cat_line(kExpenseCat, 5, LineVat{kMax, true, true})}, kVatIn, false, "amount_overflow"},
      {"total beyond range", {cat_line(kExpenseCat, kMax, std::nullopt), cat_line(kExpenseCat, 1, std::nullopt)}, kVatIn,
       false, "amount_overflow"},
      {"total with VAT beyond range", {cat_line(kExpenseCat, kMax - 1, LineVat{1, false, true})}, kVatIn, false,
       "amount_overflow"},
  };
  for (const auto& c : cases) {
    auto r = category_entry_draft(c.output ? EntryKind::Income : EntryKind::Expense,
                                  category_input(kBank, c.lines, c.vat_account), !c.output, c.output);
    expect_error(r, c.code, c.what);
  }
}

TEST(RefundDrafts, ReverseTheOriginalSides) {
  const LineVat vat{200000, false, true};
  auto income = income_refund_draft(category_input(kBank, {cat_line(kIncomeCat, 1000, vat)}, kVatOut), 91).value();
  expect_lines(income, {{17, 1000}, {19, 200}, {2, -1200}}, "income refund");
  EXPECT_EQ(income.kind, EntryKind::Refund);
  EXPECT_EQ(income.related_entry_id, 91);
  EXPECT_EQ(income.lines[0].tax->treatment, TaxTreatment::Output);
  EXPECT_EQ(income.lines[0].tax->amount, 200);
  expect_storable(income, "income refund");

  auto expense = expense_refund_draft(category_input(kCash, {cat_line(kExpenseCat, 1000, vat)}, kVatIn), 92).value();
  expect_lines(expense, {{16, -1000}, {18, -200}, {1, 1200}}, "expense refund");
  EXPECT_EQ(expense.related_entry_id, 92);
  EXPECT_EQ(expense.lines[0].tax->treatment, TaxTreatment::Deductible);
  EXPECT_EQ(expense.lines[0].tax->amount, -200);
  expect_storable(expense, "expense refund");

  auto nonded = expense_refund_draft(
      category_input(kCash, {cat_line(kExpenseCat, 1200, LineVat{200000, true, false})}, std::nullopt), 93);
  expect_lines(nonded.value(), {{16, -1200}, {1, 1200}}, "non-deductible refund");

  expect_error(income_refund_draft(category_input(kBank, {}, kVatOut), 1), "entry_needs_a_category", "empty");
  expect_error(expense_refund_draft(category_input(kBank, {cat_line(kExpenseCat, 10, vat)}, std::nullopt), 1),
               "vat_account_required", "no VAT account");
}

}  // namespace
}  // namespace ov
