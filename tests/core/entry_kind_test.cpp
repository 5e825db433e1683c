// Entry kinds, account subtypes and the rule table between them.
#include "core/entry_kind.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ov {
namespace {

TEST(EntryKindText, EveryValueRoundTripsThroughItsText) {
  for (int i = 0; i < kEntryKindCount; ++i) {
    auto k = static_cast<EntryKind>(i);
    EXPECT_EQ(parse_entry_kind(as_str(k)).value(), k) << i;
  }
  for (int i = 0; i < kAccountSubtypeCount; ++i) {
    auto s = static_cast<AccountSubtype>(i);
    EXPECT_EQ(parse_account_subtype(as_str(s)).value(), s) << i;
  }
  for (int i = 0; i < kTaxTreatmentCount; ++i) {
    auto t = static_cast<TaxTreatment>(i);
    EXPECT_EQ(parse_tax_treatment(as_str(t)).value(), t) << i;
  }
  EXPECT_EQ(as_str(EntryKind::AssetPurchase), "ASSET_PURCHASE");
  EXPECT_EQ(as_str(EntryKind::LoanInstallment), "LOAN_INSTALLMENT");
  EXPECT_EQ(as_str(AccountSubtype::ExpenseCategory), "EXPENSE_CATEGORY");
  EXPECT_EQ(as_str(AccountType::Liability), "LIABILITY");
  EXPECT_EQ(as_str(TaxTreatment::NonDeductible), "NON_DEDUCTIBLE");
}

TEST(EntryKindText, ParsersMatchTheWholeTextExactly) {
  EXPECT_EQ(parse_entry_kind("EXPENSE").value(), EntryKind::Expense);
  EXPECT_EQ(static_cast<int>(parse_entry_kind("EXPENSE").value()), 2);
  EXPECT_EQ(static_cast<int>(parse_account_subtype("FIXED_ASSET").value()), 5);
  EXPECT_EQ(static_cast<int>(parse_account_subtype("BAD_DEBT").value()), 22);
  EXPECT_EQ(static_cast<int>(parse_tax_treatment("NON_DEDUCTIBLE").value()), 2);

  // The shared words name different values in the two enumerations.
  struct Shared { const char* text; int kind; int subtype; };
  const Shared shared[] = {{"OPENING", 0, 11}, {"INTERBOOK", 13, 12}, {"ADJUSTMENT", 17, 13}, {"COGS", 14, 20}};
  for (const auto& c : shared) {
    EXPECT_EQ(static_cast<int>(parse_entry_kind(c.text).value()), c.kind) << c.text;
    EXPECT_EQ(static_cast<int>(parse_account_subtype(c.text).value()), c.subtype) << c.text;
  }

  for (const char* bad : {"expense", "Expense", " EXPENSE", "EXPENSE ", "EXPENSES", "EXPENS", "", "EXPENSE\n",
                          "CASH"}) {
    auto r = parse_entry_kind(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(), AppError::integrity("invalid_entry_kind"));
    EXPECT_TRUE(r.error().params.empty());
  }
  EXPECT_FALSE(parse_entry_kind(std::string_view("EXPENSE\0", 8)).has_value());
  for (const char* bad : {"cash", "FIXEDASSET", "FIXED_ASSET_", "", "EXPENSE", " BANK"}) {
    auto r = parse_account_subtype(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(), AppError::integrity("invalid_account_subtype"));
  }
  for (const char* bad : {"NONDEDUCTIBLE", "non_deductible", "", "OUTPUT "}) {
    auto r = parse_tax_treatment(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(), AppError::integrity("invalid_tax_treatment"));
  }
}

TEST(EntryKindText, AccountTypeFollowsTheSubtypeRuns) {
  const std::map<std::string, std::vector<std::string>> runs = {
      {"ASSET", {"CASH", "BANK", "HOLDING", "RECEIVABLE", "INVENTORY", "FIXED_ASSET", "VAT_INPUT"}},
      {"LIABILITY", {"CREDIT_CARD", "LOAN", "PAYABLE", "VAT_OUTPUT"}},
      {"EQUITY", {"OPENING", "INTERBOOK", "ADJUSTMENT"}},
      {"INCOME", {"INCOME_CATEGORY", "REALIZED_GAIN"}},
      {"EXPENSE", {"EXPENSE_CATEGORY", "INTEREST", "LOAN_FEES", "TRANSFER_FEE", "COGS", "REALIZED_LOSS",
                   "BAD_DEBT"}},
  };
  int seen = 0;
  for (const auto& [type, subtypes] : runs)
    for (const auto& s : subtypes) {
      EXPECT_EQ(as_str(account_type(parse_account_subtype(s).value())), type) << s;
      ++seen;
    }
  EXPECT_EQ(seen, kAccountSubtypeCount);
}

// The rule table written out by name, as the database seeds it.
const std::map<std::string, std::set<std::string>>& rule_table() {
  static const std::map<std::string, std::set<std::string>> table = {
      {"OPENING", {"CASH", "BANK", "HOLDING", "RECEIVABLE", "INVENTORY", "FIXED_ASSET", "VAT_INPUT", "CREDIT_CARD",
                   "LOAN", "PAYABLE", "VAT_OUTPUT", "OPENING"}},
      {"INCOME", {"CASH", "BANK", "RECEIVABLE", "VAT_OUTPUT", "INCOME_CATEGORY"}},
      {"EXPENSE", {"CASH", "BANK", "VAT_INPUT", "CREDIT_CARD", "PAYABLE", "REALIZED_GAIN", "EXPENSE_CATEGORY",
                   "REALIZED_LOSS"}},
      {"ASSET_PURCHASE", {"CASH", "BANK", "INVENTORY", "FIXED_ASSET", "VAT_INPUT", "CREDIT_CARD", "PAYABLE"}},
      {"TRANSFER", {"CASH", "BANK", "TRANSFER_FEE"}},
      {"CARD_PAYMENT", {"CASH", "BANK", "CREDIT_CARD"}},
      {"RECEIVABLE_NEW", {"CASH", "BANK", "RECEIVABLE"}},
      {"COLLECTION", {"CASH", "BANK", "RECEIVABLE"}},
      {"PAYABLE_NEW", {"CASH", "BANK", "PAYABLE"}},
      {"PAYMENT", {"CASH", "BANK", "PAYABLE"}},
      {"LOAN_DRAWDOWN", {"CASH", "BANK", "LOAN", "LOAN_FEES"}},
      {"LOAN_INSTALLMENT", {"CASH", "BANK", "LOAN", "ADJUSTMENT", "INTEREST", "LOAN_FEES"}},
      {"REFUND", {"CASH", "BANK", "RECEIVABLE", "INVENTORY", "FIXED_ASSET", "VAT_INPUT", "CREDIT_CARD", "PAYABLE",
                  "VAT_OUTPUT", "INCOME_CATEGORY", "REALIZED_GAIN", "EXPENSE_CATEGORY", "REALIZED_LOSS"}},
      {"INTERBOOK", {"CASH", "BANK", "INTERBOOK"}},
      {"COGS", {"INVENTORY", "COGS"}},
      {"EXCHANGE", {"CASH", "BANK", "HOLDING", "REALIZED_GAIN", "REALIZED_LOSS"}},
      {"WRITE_OFF", {"RECEIVABLE", "BAD_DEBT"}},
  };
  return table;
}

TEST(EntryKindRules, AllowsExactlyTheListedPairs) {
  int pairs = 0;
  for (int k = 0; k < kEntryKindCount; ++k) {
    auto kind = static_cast<EntryKind>(k);
    auto row = rule_table().find(std::string(as_str(kind)));
    for (int s = 0; s < kAccountSubtypeCount; ++s) {
      auto subtype = static_cast<AccountSubtype>(s);
      bool want = kind == EntryKind::Adjustment || row->second.count(std::string(as_str(subtype))) == 1;
      EXPECT_EQ(allows(kind, subtype), want) << kind << " / " << subtype;
      pairs += allows(kind, subtype) ? 1 : 0;
    }
  }
  EXPECT_EQ(pairs, 108);

  struct Case { EntryKind kind; AccountSubtype subtype; bool ok; };
  const Case cases[] = {
      {EntryKind::Transfer, AccountSubtype::Interest, false},     {EntryKind::Transfer, AccountSubtype::TransferFee, true},
      {EntryKind::Expense, AccountSubtype::RealizedGain, true},   {EntryKind::Income, AccountSubtype::RealizedGain, false},
      {EntryKind::WriteOff, AccountSubtype::Payable, false},      {EntryKind::Cogs, AccountSubtype::Cash, false},
      {EntryKind::Adjustment, AccountSubtype::BadDebt, true},     {EntryKind::Opening, AccountSubtype::Interbook, false},
  };
  for (const auto& c : cases) EXPECT_EQ(allows(c.kind, c.subtype), c.ok) << c.kind << " / " << c.subtype;
}

TEST(EntryKindRules, RequiredSubtypes) {
  const std::map<std::string, std::vector<std::string>> want = {
      {"OPENING", {"OPENING"}},           {"INCOME", {"INCOME_CATEGORY"}},
      {"EXPENSE", {"EXPENSE_CATEGORY"}},  {"ASSET_PURCHASE", {"INVENTORY", "FIXED_ASSET"}},
      {"TRANSFER", {}},                   {"CARD_PAYMENT", {"CREDIT_CARD"}},
      {"RECEIVABLE_NEW", {"RECEIVABLE"}}, {"COLLECTION", {"RECEIVABLE"}},
      {"PAYABLE_NEW", {"PAYABLE"}},       {"PAYMENT", {"PAYABLE"}},
      {"LOAN_DRAWDOWN", {"LOAN"}},        {"LOAN_INSTALLMENT", {"LOAN", "INTEREST", "LOAN_FEES"}},
      {"REFUND", {}},                     {"INTERBOOK", {"INTERBOOK"}},
      {"COGS", {"COGS"}},                 {"EXCHANGE", {}},
      {"WRITE_OFF", {"BAD_DEBT"}},        {"ADJUSTMENT", {"ADJUSTMENT"}},
  };
  for (int k = 0; k < kEntryKindCount; ++k) {
    auto kind = static_cast<EntryKind>(k);
    std::vector<std::string> got;
    for (auto s : required_subtypes(kind)) {
      got.emplace_back(as_str(s));
      // A required line must itself be allowed on the kind.
      EXPECT_TRUE(allows(kind, s)) << kind << " / " << s;
    }
    EXPECT_EQ(got, want.at(std::string(as_str(kind)))) << kind;
  }
}

}  // namespace
}  // namespace ov
