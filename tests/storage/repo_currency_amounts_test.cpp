// Amounts parsed and formatted with the minor digits of a currency from the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/repo/accounts.h"
#include "storage/repo/currency_amounts.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

class CurrencyAmountsTest : public ::testing::Test {
 protected:
  testing::TestDatabase db;
  Connection& c = db.connection();
};

TEST_F(CurrencyAmountsTest, ParsePositiveAmount) {
  struct Case {
    const char* currency;
    const char* text;
    Result<Amount> expected;
  };
  const std::vector<Case> cases = {
      {"TRY", "1.250,50", 125050},
      {"TRY", "0", fail(AppError::validation("amount_must_be_positive"))},
      {"TRY", "-5", fail(AppError::validation("amount_must_be_positive"))},
      {"TRY", "1,234", fail(AppError::validation("too_many_decimals"))},
      {"TRY", "abc", fail(AppError::validation("invalid_amount"))},
      {"XAU-GRAM", "1,5", 1500},
      {"XAU-CEYREK", "2", 2},
      {"XAU-CEYREK", "2,5", fail(AppError::validation("too_many_decimals"))},
      // The currency is checked before the text.
      {"ZZZ", "", fail(with_param(AppError::validation("unknown_currency"), "code", "ZZZ"))},
      {"ZZZ", "10", fail(with_param(AppError::validation("unknown_currency"), "code", "ZZZ"))},
      {"try", "10", fail(with_param(AppError::validation("unknown_currency"), "code", "try"))},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(parse_positive_amount(c, k.currency, k.text), k.expected) << k.currency << " " << k.text;
  }
}

TEST_F(CurrencyAmountsTest, FormatAmountForCurrency) {
  struct Case {
    const char* currency;
    Amount amount;
    Result<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"TRY", 123456, "1.234,56"},
      {"XAU-GRAM", 123456, "123,456"},
      {"XAU-CEYREK", 123456, "123.456"},
      {"TRY", -5, "-0,05"},
      {"XYZ", 1, fail(with_param(AppError::validation("unknown_currency"), "code", "XYZ"))},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(format_amount_for_currency(c, k.currency, k.amount), k.expected) << k.currency << " " << k.amount;
  }
}

TEST_F(CurrencyAmountsTest, MinorDigitsComeFromTheTableAsStored) {
  EXPECT_EQ(currency_minor_digits(c, "TRY"), Result<MinorDigits>(2));
  EXPECT_EQ(currency_minor_digits(c, "XAG-GRAM"), Result<MinorDigits>(3));
  ASSERT_TRUE(insert_currency(c, "KOVAN", "Arı kovanı", "adet", 6).has_value());
  EXPECT_EQ(currency_minor_digits(c, "KOVAN"), Result<MinorDigits>(6));
  EXPECT_EQ(parse_positive_amount(c, "KOVAN", "0,000001"), Result<Amount>(1));
  EXPECT_EQ(currency_minor_digits(c, "try").error(), with_param(AppError::validation("unknown_currency"), "code", "try"));
  EXPECT_EQ(currency_minor_digits(c, " TRY").error().code, "unknown_currency");

  testing::exec_or_throw(c, "PRAGMA ignore_check_constraints = ON;"
                            " UPDATE currencies SET minor_digits = 9 WHERE code = 'KOVAN'");
  EXPECT_EQ(currency_minor_digits(c, "KOVAN").error(), AppError::validation("invalid_minor_digits"));
  EXPECT_EQ(parse_positive_amount(c, "KOVAN", "1").error(), AppError::validation("invalid_minor_digits"));
}

}  // namespace
}  // namespace ov
