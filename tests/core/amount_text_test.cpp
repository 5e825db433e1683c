// Amount text: every notation the reader accepts or refuses, and the text the
// writer gives back.
#include "core/amount_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ov {
namespace {

constexpr Amount kMax = std::numeric_limits<Amount>::max();
constexpr Amount kMin = std::numeric_limits<Amount>::min();

struct ReadCase {
  std::string text;
  MinorDigits digits;
  Amount minor;        // expected when `code` is empty
  bool ambiguous;
  std::string code;    // expected failure, empty for success
};

void expect_reads(const ReadCase& c) {
  const auto r = parse_amount(c.text, c.digits);
  if (c.code.empty()) {
    ASSERT_TRUE(r.has_value()) << "'" << c.text << "' d=" << int{c.digits} << ": " << r.error().code;
    EXPECT_EQ(r->minor, c.minor) << "'" << c.text << "' d=" << int{c.digits};
    EXPECT_EQ(r->ambiguous, c.ambiguous) << "'" << c.text << "' d=" << int{c.digits};
  } else {
    ASSERT_FALSE(r.has_value()) << "'" << c.text << "' d=" << int{c.digits} << " read as " << r->minor;
    EXPECT_EQ(r.error(), AppError::validation(c.code)) << "'" << c.text << "' d=" << int{c.digits};
  }
}

ReadCase ok(std::string text, Amount minor, bool ambiguous = false, MinorDigits digits = 2) {
  return {std::move(text), digits, minor, ambiguous, ""};
}
ReadCase bad(std::string text, std::string code, MinorDigits digits = 2) {
  return {std::move(text), digits, 0, false, std::move(code)};
}

TEST(ParseAmount, TurkishNotationWithBlanksSignsAndSuffix) {
  const ReadCase cases[] = {
      ok("1.250,50", 125050),
      ok("1.250,50 TL", 125050),
      ok("₺1.250,00", 125000),
      ok("1 250,50", 125050),
      ok("1\u00A0250,50", 125050),       // no-break space
      ok("1\t250,50", 125050),
      ok("1\u2009250,50", 125050),       // thin space
      ok("1\u2007250", 125000),          // figure space is white space too
      ok("\u3000 12 \u202F", 1200),      // ideographic and narrow no-break spaces
      ok("12", 1200),
      ok("12,5", 1250),
      ok("5tl", 500),
      ok("5 TL", 500),
      ok("₺ 1.250", 125000, true),
      ok("−₺5", -500),                   // minus sign, lira sign
      ok("1.234.567,89", 123456789),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(ParseAmount, SeparatorRules) {
  const ReadCase cases[] = {
      ok("12.5", 1250),
      ok("1.23", 123),
      ok("1.250", 125000, true),
      ok("00.500", 50000, true),
      ok("999.999", 99999900, true),
      ok("0.5", 50),
      ok("1,234,567", 123456700),
      ok("1,000.00", 100000),
      ok("1,234,567.89", 123456789),
      ok(",5", 50),
      ok(".5", 50),
      ok("-,5", -50),
      ok("5,", 500),
      ok("5.", 500),
      ok("0001", 100),
      bad("0.250", "too_many_decimals"),     // "0" before the dot: a decimal mark
      bad("1234.567", "too_many_decimals"),  // four digits before: a decimal mark
      bad("1,234", "too_many_decimals"),     // a lone comma is always decimal
      bad("1.000,000", "too_many_decimals"),
      bad("1,00,000", "invalid_amount"),
      bad("1234.567.890", "invalid_amount"),
      bad("1.234,5.6", "invalid_amount"),
      bad("1.234,56,7", "invalid_amount"),   // decimal mark twice
      bad(".234,5", "invalid_amount"),       // empty first group
      bad("1..234", "invalid_amount"),
      bad("1,2345.6", "invalid_amount"),
      bad(",", "invalid_amount"),
      bad(".", "invalid_amount"),
      bad(",.", "invalid_amount"),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(ParseAmount, SignsSumsAndDifferences) {
  const ReadCase cases[] = {
      ok("-5", -500),
      ok("−5", -500),
      ok("- 5", -500),
      ok("10+5,50-2", 1350),
      ok("2-3", -100),
      ok("10−5", 500),
      ok("2.500+1.250", 375000, true),
      ok("1,5+1.250", 125150, true),     // one ambiguous term marks the whole
      ok("-1-1", -200),
      ok("5-5", 0),
      bad("+5", "invalid_amount"),
      bad("--5", "invalid_amount"),
      bad("5-", "invalid_amount"),
      bad("3+", "invalid_amount"),
      bad("-", "invalid_amount"),
      bad("5+-3", "invalid_amount"),
      bad("5,123+abc", "too_many_decimals"),  // the first failing term decides
      bad("abc+5,123", "invalid_amount"),
      bad("1.234.5+99999999999999999999", "invalid_amount"),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(ParseAmount, RefusesForeignCharacters) {
  const ReadCase cases[] = {
      bad("", "invalid_amount"),
      bad("   ", "invalid_amount"),
      bad("₺", "invalid_amount"),
      bad("TL", "invalid_amount"),
      bad(" ₺ tl ", "invalid_amount"),
      bad("5Tl", "invalid_amount"),
      bad("5tL", "invalid_amount"),
      bad("5TLTL", "invalid_amount"),
      bad("5e3", "invalid_amount"),
      bad("(5)", "invalid_amount"),
      bad("5'000", "invalid_amount"),
      bad("1_000", "invalid_amount"),
      bad("\uFF15", "invalid_amount"),          // full-width 5
      bad("\u0665", "invalid_amount"),          // Arabic-Indic 5
      bad("1\u200B250", "invalid_amount"),      // zero-width space is not white space
      bad("\uFEFF125", "invalid_amount"),       // byte-order mark
      bad("1\xC2", "invalid_amount"),           // cut-off UTF-8
      bad("\xE2\x82", "invalid_amount"),        // the lira sign, cut short
      bad("\xC0\xB5", "invalid_amount"),        // overlong '5'
      bad(std::string("1\0" "2", 3), "invalid_amount"),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(ParseAmount, Overflow) {
  const ReadCase cases[] = {
      bad("99999999999999999999", "amount_overflow"),
      ok("92233720368547758,07", kMax),
      bad("92233720368547758,08", "amount_overflow"),
      bad("92233720368547758,07+0,01", "amount_overflow"),
      bad("-92233720368547758,07-0,02", "amount_overflow"),
      ok("-92233720368547758,07-0,01", kMin),
      ok("9223372036854775807", kMax, false, 0),
      bad("9223372036854775807+1", "amount_overflow", 0),
      bad("-9223372036854775808", "amount_overflow", 0),  // magnitude read before the sign
      ok("-9223372036854775807-1", kMin, false, 0),
      ok("000000000000000000000000000001", 1, false, 0),
      bad("10", "amount_overflow", 18),
      ok("9,223372036854775807", kMax, false, 18),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(ParseAmount, OtherMinorDigitCounts) {
  const ReadCase cases[] = {
      ok("12", 12, false, 0),
      ok("12,", 12, false, 0),
      ok("1.250", 1250, true, 0),
      bad("12,5", "too_many_decimals", 0),
      bad("1,0", "too_many_decimals", 0),
      bad(",0", "too_many_decimals", 0),
      ok("0.500", 500, false, 3),
      ok("1,5", 1500, false, 3),
      ok("12,345.678", 12345678, false, 3),
      ok("1.250", 1250000, true, 3),
      ok("0,000001", 1, false, 6),
      ok("32,5", 32500000, false, 6),
      bad("0,0000001", "too_many_decimals", 6),
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(FormatAmount, TurkishNotation) {
  struct Case { Amount amount; MinorDigits digits; const char* text; };
  const Case cases[] = {
      {0, 2, "0,00"},
      {5, 2, "0,05"},
      {-5, 2, "-0,05"},
      {123456, 2, "1.234,56"},
      {-123456, 2, "-1.234,56"},
      {123456789, 2, "1.234.567,89"},
      {100000, 2, "1.000,00"},
      {99999, 2, "999,99"},
      {1000, 0, "1.000"},
      {999, 0, "999"},
      {0, 0, "0"},
      {-1234567, 0, "-1.234.567"},
      {1, 3, "0,001"},
      {123456, 3, "123,456"},
      {1, 6, "0,000001"},
      {kMin, 2, "-92.233.720.368.547.758,08"},
      {kMax, 0, "9.223.372.036.854.775.807"},
      {kMin, 0, "-9.223.372.036.854.775.808"},
      {5, 20, "0,00000000000000000005"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_amount(c.amount, c.digits), c.text) << c.amount;
}

TEST(FormatAmount, ReadsBackToTheSameAmount) {
  const Amount amounts[] = {0, 1, -1, 5, 999, 1000, -1000, 1250, 123456789, 1'000'000'000'000, kMax, kMin + 1};
  for (MinorDigits d = 0; d <= 6; ++d) {
    for (Amount a : amounts) {
      const std::string text = format_amount(a, d);
      const auto back = parse_amount(text, d);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(back->minor, a) << text;
      const bool one_dot = std::count(text.begin(), text.end(), '.') == 1;
      EXPECT_EQ(back->ambiguous, d == 0 && one_dot) << text;
    }
    EXPECT_EQ(parse_amount(format_amount(kMin, d), d).error(), AppError::amount_overflow());
  }
}

TEST(TrimDecimalZeros, DropsOnlyFractionZeros) {
  const std::pair<const char*, const char*> cases[] = {
      {"12,500", "12,5"}, {"3,000", "3"},     {"1.234,50", "1.234,5"}, {"1.000", "1.000"},
      {"100", "100"},     {"0,000000", "0"},  {"-0,250000", "-0,25"},  {"10,010", "10,01"},
      {"", ""},           {",", ""},          {"5,0,0", "5,0,"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_decimal_zeros(in), out) << in;
}

TEST(NonEmptyTrimmed, TrimsUnicodeBlanksAndDropsEmpty) {
  EXPECT_EQ(non_empty_trimmed(std::nullopt), std::nullopt);
  EXPECT_EQ(non_empty_trimmed(std::string()), std::nullopt);
  EXPECT_EQ(non_empty_trimmed(std::string(" \t\u00A0\u3000\n")), std::nullopt);
  EXPECT_EQ(non_empty_trimmed(std::string("  Kira  ödemesi \u2028")), "Kira  ödemesi");
  EXPECT_EQ(non_empty_trimmed(std::string("\u00A0not\u00A0")), "not");
  EXPECT_EQ(non_empty_trimmed(std::string("\u200Bx")), "\u200Bx");  // zero-width space is kept
  EXPECT_EQ(non_empty_trimmed(std::string("x")), "x");
}

}  // namespace
}  // namespace ov
