// Entry draft validation and the description rule.
#include "core/entry_draft.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov {
namespace {

using S = AccountSubtype;

Line L(S subtype, Amount amount, std::string currency = "TRY") {
  Line line;
  line.account = AccountRef{static_cast<std::int64_t>(subtype) + 100, subtype, std::move(currency)};
  line.amount = amount;
  return line;
}

Line foreign(Line line, std::optional<Amount> foreign_amount, std::optional<Micro> rate) {
  line.foreign_amount = foreign_amount;
  line.rate_micro = rate;
  return line;
}

Line taxed(Line line, Micro rate, Amount vat) {
  line.tax = LineTax{rate, vat, TaxTreatment::Deductible};
  return line;
}

EntryDraft draft(EntryKind kind, std::vector<Line> lines) {
  EntryDraft d;
  d.kind = kind;
  d.date = Date::make(2025, 3, 2).value();
  d.lines = std::move(lines);
  return d;
}

AppError kind_violation(const char* kind, std::string_view subtype) {
  return with_param(with_param(AppError::integrity("entry_kind_violation"), "kind", kind), "subtype", subtype);
}

constexpr Amount kMax = std::numeric_limits<Amount>::max();

TEST(EntryDraftValidate, AcceptsWellFormedDrafts) {
  const EntryDraft ok[] = {
      draft(EntryKind::Expense, {taxed(L(S::ExpenseCategory, 10000), 200000, 2000), L(S::VatInput, 2000),
                                 L(S::Cash, -12000)}),
      // A foreign-currency line with matching sign, amount and rate.
      draft(EntryKind::Exchange, {foreign(L(S::Bank, 3500, "USD"), 100, 35000000), L(S::Cash, -3500)}),
      // A zero VAT amount is fine on a line of either sign.
      draft(EntryKind::Income, {taxed(L(S::IncomeCategory, -100), 200000, 0), L(S::Cash, 100)}),
      draft(EntryKind::AssetPurchase, {L(S::FixedAsset, 500), L(S::Bank, -500)}),
      draft(EntryKind::Transfer, {L(S::Cash, 1), L(S::Bank, -1)}),
      draft(EntryKind::Refund, {L(S::Cash, 1), L(S::IncomeCategory, -1)}),
      draft(EntryKind::Exchange, {L(S::Cash, 1), L(S::Bank, -1)}),
      draft(EntryKind::Adjustment, {L(S::BadDebt, 7), L(S::Adjustment, -7)}),
  };
  for (const auto& d : ok) EXPECT_TRUE(d.validate("TRY").has_value()) << d.kind << " " << d.validate("TRY").error().code;
}

TEST(EntryDraftValidate, RefusesTheFirstBrokenRule) {
  const AppError too_few = AppError::integrity("entry_too_few_lines");
  const AppError zero = AppError::integrity("entry_zero_line");
  const AppError currency = AppError::integrity("entry_currency_violation");
  const AppError tax = AppError::integrity("entry_tax_violation");
  const AppError unbalanced = AppError::integrity("entry_unbalanced");
  const EntryKind X = EntryKind::Exchange;

  struct Case { const char* what; EntryDraft d; AppError want; };
  const Case cases[] = {
      {"no lines", draft(EntryKind::Expense, {}), too_few},
      {"one broken line", draft(EntryKind::Transfer, {L(S::Interest, 0)}), too_few},
      {"zero line", draft(X, {L(S::Cash, 100), L(S::Bank, 0), L(S::Cash, -100)}), zero},
      // All four checks of line 1 come before line 2's zero amount.
      {"kind before later zero", draft(EntryKind::Transfer, {L(S::Interest, 100), L(S::Cash, 0)}),
       kind_violation("TRANSFER", "INTEREST")},
      {"zero before own kind", draft(EntryKind::Transfer, {L(S::Interest, 0), L(S::Cash, 0)}), zero},
      {"kind before own currency", draft(EntryKind::Cogs, {foreign(L(S::Cash, 5), 1, std::nullopt), L(S::Cash, -5)}),
       kind_violation("COGS", "CASH")},
      {"base line with rate only", draft(X, {foreign(L(S::Cash, 5), std::nullopt, 1000000), L(S::Bank, -5)}), currency},
      {"base line with foreign amount only", draft(X, {foreign(L(S::Cash, 5), 5, std::nullopt), L(S::Bank, -5)}),
       currency},
      {"foreign line opposite sign", draft(X, {foreign(L(S::Bank, 3500, "USD"), -100, 35000000), L(S::Cash, -3500)}),
       currency},
      {"foreign line zero amount", draft(X, {foreign(L(S::Bank, 3500, "USD"), 0, 35000000), L(S::Cash, -3500)}),
       currency},
      {"foreign line no rate", draft(X, {foreign(L(S::Bank, 3500, "USD"), 100, std::nullopt), L(S::Cash, -3500)}),
       currency},
      {"foreign line rate 0", draft(X, {foreign(L(S::Bank, 3500, "USD"), 100, 0), L(S::Cash, -3500)}), currency},
      {"foreign line no foreign amount", draft(X, {L(S::Bank, 3500, "USD"), L(S::Cash, -3500)}), currency},
      // Currency texts are compared exactly.
      {"lower-case base", draft(X, {L(S::Bank, 3500, "try"), L(S::Cash, -3500)}), currency},
      {"currency before tax", draft(X, {taxed(foreign(L(S::Cash, 5), 5, 1), -1, 0), L(S::Bank, -5)}), currency},
      {"VAT of wrong sign", draft(EntryKind::Income, {taxed(L(S::IncomeCategory, -120), 200000, 20), L(S::Cash, 120)}),
       tax},
      {"negative VAT rate", draft(EntryKind::Income, {taxed(L(S::IncomeCategory, -120), -1, 0), L(S::Cash, 120)}), tax},
      {"overflow", draft(X, {L(S::Cash, kMax), L(S::Bank, kMax)}), AppError::amount_overflow()},
      {"unbalanced", draft(X, {L(S::Cash, 100), L(S::Bank, -99)}), unbalanced},
      // Lines are checked before the balance, the balance before the required line.
      {"line before balance", draft(X, {L(S::Cash, 100), L(S::Interest, -99)}), kind_violation("EXCHANGE", "INTEREST")},
      {"balance before required", draft(EntryKind::Expense, {L(S::Cash, 100), L(S::VatInput, -99)}), unbalanced},
      {"required line missing", draft(EntryKind::Expense, {L(S::Cash, -100), L(S::VatInput, 100)}),
       kind_violation("EXPENSE", kMissingRequiredLine)},
      {"adjustment needs its account", draft(EntryKind::Adjustment, {L(S::Cash, -100), L(S::Bank, 100)}),
       kind_violation("ADJUSTMENT", "(zorunlu satır yok)")},
      {"purchase needs inventory or fixed asset", draft(EntryKind::AssetPurchase, {L(S::Cash, -100), L(S::Bank, 100)}),
       kind_violation("ASSET_PURCHASE", "(zorunlu satır yok)")},
  };
  for (const auto& c : cases) {
    auto r = c.d.validate("TRY");
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.want) << c.what << ": got " << r.error().code;
  }
}

TEST(EntryDraftValidate, OverflowIsValidationAndParametersAreOrdered) {
  auto r = draft(EntryKind::Transfer, {L(S::Interest, 1), L(S::Cash, -1)}).validate("TRY");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Integrity);
  ASSERT_EQ(r.error().params.size(), 2u);
  EXPECT_EQ(r.error().params.at("kind"), "TRANSFER");
  EXPECT_EQ(r.error().params.at("subtype"), "INTEREST");
  EXPECT_EQ(r.error().message_key, "errors.entry_kind_violation");

  // Crossing the range and coming back still counts as overflow.
  auto o = draft(EntryKind::Exchange, {L(S::Cash, kMax), L(S::Bank, 1), L(S::Cash, -kMax), L(S::Bank, -1)})
               .validate("TRY");
  ASSERT_FALSE(o.has_value());
  EXPECT_EQ(o.error().kind, ErrorKind::Validation);
  EXPECT_EQ(o.error().code, "amount_overflow");
}

TEST(EntryDraftWithDescription, BlankTextGivesNoDescription) {
  EntryDraft base = draft(EntryKind::Transfer, {});
  base.description = "eski";
  struct Case { std::optional<std::string_view> text; std::optional<std::string> want; };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\t\u00a0", std::nullopt},
      {"\u3000\u2028\n\r\u0085", std::nullopt},
      {" kira ", " kira "},
      {"Ödeme", "Ödeme"},
      // Zero-width space is not White_Space.
      {"\u200b", "\u200b"},
      // Malformed bytes are not white space either.
      {"\xa0", "\xa0"},
  };
  for (const auto& c : cases) {
    auto d = EntryDraft::with_description(base, c.text);
    EXPECT_EQ(d.description, c.want) << (c.text ? std::string(*c.text) : "(none)");
    EXPECT_EQ(d.kind, base.kind);
  }
}

}  // namespace
}  // namespace ov
