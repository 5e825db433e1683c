// Account references, system accounts made on demand, and rate texts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/ledger/rate_text.h"
#include "services/ledger/refs.h"
#include "services/ledger_fixture.h"

namespace ov {
namespace {

using testing::query_int;
using testing::query_text;

TEST(RateText, ExchangeRates) {
  struct Case {
    const char* text;
    Micro micro;  // 0: refused with invalid_exchange_rate
  };
  const std::vector<Case> cases = {
      {"32,5", 32'500'000}, {"1", 1'000'000},       {"0,000001", 1},  {"38,123456", 38'123'456},
      {"0", 0},             {"-3", 0},              {"abc", 0},        {"1,1234567", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rate = parse_exchange_rate(c.text);
    if (c.micro == 0) {
      ASSERT_FALSE(rate.has_value());
      EXPECT_EQ(rate.error(), AppError::validation("invalid_exchange_rate"));
    } else {
      EXPECT_EQ(rate.value(), c.micro);
    }
  }
}

TEST(RateText, MicroAndPercentTexts) {
  EXPECT_EQ(micro_text(32'500'000), "32,5");
  EXPECT_EQ(micro_text(45'000'000), "45");
  EXPECT_EQ(micro_text(12'345), "0,012345");
  EXPECT_EQ(micro_text(1'234'500'000), "1.234,5");
  EXPECT_EQ(rate_percent_text(200'000).value(), "20");
  EXPECT_EQ(rate_percent_text(82'500).value(), "8,25");
  EXPECT_EQ(rate_percent_text(125'000).value(), "12,5");
  EXPECT_EQ(rate_percent_text(10'000).value(), "1");
  EXPECT_EQ(rate_percent_text(std::numeric_limits<Micro>::max()).error().code, "amount_overflow");
}

TEST(RateText, VatPercents) {
  struct Case {
    const char* text;
    Micro micro;  // 0: refused with invalid_tax_rate
  };
  const std::vector<Case> cases = {
      {"20", 200'000}, {"8,25", 82'500}, {"0,01", 100}, {"100", 1'000'000},
      {"0", 0},        {"100,01", 0},    {"-1", 0},     {"1,005", 0},       {"yirmi", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rate = parse_vat_percent(c.text);
    if (c.micro == 0) {
      ASSERT_FALSE(rate.has_value());
      EXPECT_EQ(rate.error(), AppError::validation("invalid_tax_rate"));
    } else {
      EXPECT_EQ(rate.value(), c.micro);
    }
  }
}

class RefsTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
};

TEST_F(RefsTest, LoadsReferencesOfTheBookOnly) {
  EXPECT_EQ(load_account_ref(db(), book_.id, book_.foreign_cash.id).value(), book_.foreign_cash);
  const auto other = testing::create_fixture_book(db(), "İş Defteri");
  EXPECT_EQ(load_account_ref(db(), book_.id, other.cash.id).error().code, "account_not_found");
  EXPECT_EQ(load_system_account_ref(db(), book_.id, AccountSubtype::Opening).value(), book_.opening);
  const auto missing = load_system_account_ref(db(), book_.id, AccountSubtype::Payable);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "account_not_found");
  EXPECT_EQ(missing.error().params.at("subtype"), "PAYABLE");
}

TEST_F(RefsTest, EnsureSystemAccountFindsOrCreatesOnce) {
  EXPECT_EQ(ensure_system_account(db(), book_.id, AccountSubtype::VatInput, "başka ad").value(), book_.vat_input);
  const AccountRef made = ensure_system_account(db(), book_.id, AccountSubtype::Payable, "Borçlar").value();
  EXPECT_EQ(made.subtype, AccountSubtype::Payable);
  EXPECT_EQ(made.currency, "TRY");
  EXPECT_EQ(query_text(db(), "SELECT name || '|' || is_system FROM accounts WHERE id = " + std::to_string(made.id)),
            "Borçlar|1");
  EXPECT_EQ(ensure_system_account(db(), book_.id, AccountSubtype::Payable, "Borçlar").value(), made);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM accounts WHERE subtype = 'PAYABLE'"), 1);
}

TEST_F(RefsTest, EnsureSystemAccountStepsAsideFromAUsersName) {
  // The user's own receivable account already has the name.
  testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const AccountRef made = ensure_system_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar").value();
  EXPECT_EQ(query_text(db(), "SELECT name FROM accounts WHERE id = " + std::to_string(made.id)), "Alacaklar ·");
  EXPECT_EQ(ensure_system_account(db(), 9999, AccountSubtype::Receivable, "Alacaklar").error().code, "not_found");
}

}  // namespace
}  // namespace ov
