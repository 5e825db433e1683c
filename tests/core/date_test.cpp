#include "core/date.h"

#include <gtest/gtest.h>

#include <limits>

namespace ov {
namespace {

Date D(const char* text) { return parse_date(text).value(); }

TEST(Date, MakeValidatesRange) {
  struct Case { int y, m, d; bool ok; };
  const Case cases[] = {
      {1900, 1, 1, true},   {2999, 12, 31, true}, {1899, 12, 31, false}, {3000, 1, 1, false},
      {2025, 0, 1, false},  {2025, 13, 1, false}, {2025, 1, 0, false},   {2025, 4, 31, false},
      {1900, 2, 29, false}, {2100, 2, 29, false}, {2000, 2, 29, true},   {2024, 2, 29, true},
  };
  for (const auto& c : cases) {
    auto r = Date::make(c.y, static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.d));
    EXPECT_EQ(r.has_value(), c.ok) << c.y << "-" << c.m << "-" << c.d;
    if (!c.ok) {
      EXPECT_EQ(r.error(), AppError::invalid_date());
    }
  }
}

TEST(Date, ParseAcceptsOnlyTheExactLayout) {
  const char* bad[] = {"2025-02-30", "2025-00-10", "2025-1-05",  "2025/01/05", " 2025-01-05", "2025-01-05 ",
                       "2025-01-05\n", "2025-01-05T00:00", "+025-01-05", "2025-+1-05", "", "20250105xx"};
  for (const char* t : bad) EXPECT_FALSE(parse_date(t).has_value()) << t;
  EXPECT_EQ(date_text(Date::make(1900, 1, 5).value()), "1900-01-05");
}

TEST(Date, DayNumbers) {
  EXPECT_EQ(days_from_date(D("1970-01-01")), 0);
  EXPECT_EQ(days_from_date(D("1900-01-01")), kMinDayNumber);
  EXPECT_EQ(days_from_date(D("2999-12-31")), kMaxDayNumber);
  EXPECT_EQ(days_from_date(D("2000-03-01")), 11017);
  EXPECT_EQ(days_from_date(D("2024-02-29")), 19782);
  EXPECT_EQ(date_from_days(20089).value(), D("2025-01-01"));
  EXPECT_FALSE(date_from_days(376200).has_value());
  EXPECT_FALSE(date_from_days(-25568).has_value());
  EXPECT_FALSE(date_from_days(std::numeric_limits<std::int64_t>::max()).has_value());
  EXPECT_FALSE(date_from_days(std::numeric_limits<std::int64_t>::min()).has_value());
}

// A date built by hand outside the valid range prints every field whole,
// padded to its width, as it did before the digits were written one by one.
TEST(Date, TextOfFieldsOutsideTheirWidths) {
  struct Case { std::int32_t year; std::uint8_t month; std::uint8_t day; const char* text; };
  const Case cases[] = {
      {0, 1, 1, "0000-01-01"},       {9999, 12, 31, "9999-12-31"}, {10000, 1, 2, "10000-01-02"},
      {-5, 3, 4, "-005-03-04"},      {2025, 0, 0, "2025-00-00"},   {2025, 99, 99, "2025-99-99"},
      {2025, 100, 7, "2025-100-07"}, {2025, 7, 255, "2025-07-255"},
  };
  for (const Case& c : cases) {
    Date d;
    d.year = c.year;
    d.month = c.month;
    d.day = c.day;
    EXPECT_EQ(date_text(d), c.text) << c.year << " " << int{c.month} << " " << int{c.day};
  }
}

TEST(Date, RoundTripsEveryValidDate) {
  for (std::int64_t n = kMinDayNumber; n <= kMaxDayNumber; ++n) {
    Date d = date_from_days(n).value();
    ASSERT_EQ(days_from_date(d), n);
    ASSERT_EQ(parse_date(date_text(d)).value(), d);
  }
}

TEST(Date, AddMonthsClampsToMonthEnd) {
  struct Case { const char* from; int count; int wanted; const char* want; };
  const Case cases[] = {
      {"2025-01-31", 1, 31, "2025-02-28"}, {"2024-01-31", 1, 31, "2024-02-29"}, {"2025-03-15", -3, 15, "2024-12-15"},
      {"2025-05-20", 0, 0, "2025-05-01"},  {"2025-05-20", 0, 40, "2025-05-31"}, {"2025-01-10", 3, 31, "2025-04-30"},
      {"2025-01-10", -13, 255, "2023-12-31"}, {"1900-01-31", 1, 29, "1900-02-28"}, {"2999-11-30", 1, 31, "2999-12-31"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(add_months(D(c.from), c.count, static_cast<std::uint8_t>(c.wanted)).value(), D(c.want)) << c.from;
  EXPECT_FALSE(add_months(D("2999-12-01"), 1, 1).has_value());
  EXPECT_FALSE(add_months(D("1900-01-01"), -1, 1).has_value());
  EXPECT_FALSE(add_months(D("2025-01-01"), std::numeric_limits<std::int32_t>::max(), 1).has_value());
}

TEST(Date, AddDays) {
  EXPECT_EQ(add_days(D("2024-02-28"), 1).value(), D("2024-02-29"));
  EXPECT_EQ(add_days(D("2024-12-31"), -366).value(), D("2023-12-31"));
  EXPECT_FALSE(add_days(D("1900-01-01"), -1).has_value());
  EXPECT_FALSE(add_days(D("2999-12-31"), std::numeric_limits<std::int64_t>::max()).has_value());
  EXPECT_FALSE(add_days(D("1900-01-01"), std::numeric_limits<std::int64_t>::min()).has_value());
}

}  // namespace
}  // namespace ov
