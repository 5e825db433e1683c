// Tests of recurrence schedules: unit texts, rule limits, occurrence lookup
// across short months, leap days, the calendar's end and far-off dates.
#include "core/recurrence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

Date D(const char* text) { return parse_date(text).value(); }

RecurrenceRule Rule(RecurrenceUnit unit, std::uint32_t every, const char* anchor) {
  return RecurrenceRule::make(unit, every, D(anchor)).value();
}

// The kind and code of a failure, or "ok", so that a mismatch prints readably.
template <class T>
std::string Err(const Result<T>& r) {
  return r.has_value() ? "ok" : r.error().one_line();
}

const char* const kInvalidRecurrenceText = "Validation: invalid_recurrence";
const char* const kInvalidDateText = "Validation: invalid_date";

TEST(RecurrenceUnit, ParsesOnlyTheExactNames) {
  struct Case { const char* text; RecurrenceUnit unit; };
  const Case good[] = {{"DAY", RecurrenceUnit::Day},
                       {"WEEK", RecurrenceUnit::Week},
                       {"MONTH", RecurrenceUnit::Month},
                       {"YEAR", RecurrenceUnit::Year}};
  for (const auto& c : good) {
    EXPECT_EQ(parse_recurrence_unit(c.text).value(), c.unit) << c.text;
    EXPECT_EQ(as_str(c.unit), c.text);
  }
  EXPECT_EQ(static_cast<int>(parse_recurrence_unit("MONTH").value()), 2);
  const char* bad[] = {"day", "week", "month", "year", "Month", " MONTH", "MONTH ", "", "MONTHS", "MONTH\n"};
  for (const char* t : bad) EXPECT_EQ(Err(parse_recurrence_unit(t)), kInvalidRecurrenceText) << '"' << t << '"';
}

TEST(RecurrenceRule, MakeLimitsTheStepCount) {
  struct Case { std::uint32_t every; bool ok; };
  const Case cases[] = {{0, false}, {1, true}, {365, true}, {366, true}, {367, false}, {4294967295u, false}};
  for (const auto& c : cases) {
    auto r = RecurrenceRule::make(RecurrenceUnit::Day, c.every, D("2025-01-01"));
    EXPECT_EQ(r.has_value(), c.ok) << c.every;
    if (c.ok) {
      EXPECT_EQ(r->every, c.every);
      EXPECT_EQ(r->anchor_date, D("2025-01-01"));
    } else {
      EXPECT_EQ(Err(r), kInvalidRecurrenceText);
    }
  }
}

TEST(Recurrence, WorkedExamples) {
  struct Case { RecurrenceUnit unit; std::uint32_t every; const char* anchor; const char* asked; std::uint32_t index; const char* next; };
  using U = RecurrenceUnit;
  const Case cases[] = {
      {U::Month, 1, "2025-01-31", "2025-02-01", 1, "2025-02-28"},
      {U::Month, 1, "2025-01-31", "2025-03-01", 2, "2025-03-31"},
      {U::Month, 1, "2025-01-31", "2025-04-01", 3, "2025-04-30"},
      {U::Month, 1, "2024-01-31", "2024-02-02", 1, "2024-02-29"},
      {U::Month, 1, "2025-01-15", "2025-01-20", 1, "2025-02-15"},
      {U::Month, 2, "2025-01-31", "2025-09-15", 4, "2025-09-30"},
      {U::Month, 3, "2025-11-30", "2026-02-01", 1, "2026-02-28"},
      {U::Year, 1, "2024-02-29", "2024-03-01", 1, "2025-02-28"},
      {U::Year, 1, "2024-02-29", "2027-03-01", 4, "2028-02-29"},
      {U::Week, 2, "2025-01-06", "2025-02-01", 2, "2025-02-03"},
      {U::Day, 10, "2025-01-01", "2025-01-21", 2, "2025-01-21"},
      {U::Day, 10, "2025-01-01", "2025-01-22", 3, "2025-01-31"},
      // An occurrence date itself is on or after, not strictly after.
      {U::Month, 1, "2025-01-31", "2025-02-28", 1, "2025-02-28"},
      {U::Week, 1, "2025-01-06", "2025-01-13", 1, "2025-01-13"},
      {U::Year, 2, "2024-02-29", "2026-02-28", 1, "2026-02-28"},
  };
  for (const auto& c : cases) {
    const RecurrenceRule rule = Rule(c.unit, c.every, c.anchor);
    EXPECT_EQ(occurrence_index_from(rule, D(c.asked)).value(), c.index) << c.anchor << " " << c.asked;
    EXPECT_EQ(next_occurrence_from(rule, D(c.asked)).value(), D(c.next)) << c.anchor << " " << c.asked;
  }
}

TEST(Recurrence, OnOrBeforeTheAnchorGivesTheAnchor) {
  const char* asked[] = {"2025-05-10", "2025-05-09", "2024-12-31", "1900-01-01"};
  for (RecurrenceUnit unit : {RecurrenceUnit::Day, RecurrenceUnit::Week, RecurrenceUnit::Month, RecurrenceUnit::Year}) {
    for (std::uint32_t every : {1u, 7u, 366u}) {
      const RecurrenceRule rule = Rule(unit, every, "2025-05-10");
      for (const char* a : asked) {
        EXPECT_EQ(occurrence_index_from(rule, D(a)).value(), 0u) << a;
        EXPECT_EQ(next_occurrence_from(rule, D(a)).value(), D("2025-05-10")) << a;
      }
    }
  }
}

// Steps through a schedule by asking for the day after each occurrence.
std::vector<Date> Following(const RecurrenceRule& rule, std::size_t n) {
  std::vector<Date> out{rule.anchor_date};
  while (out.size() < n) out.push_back(next_occurrence_from(rule, add_days(out.back(), 1).value()).value());
  return out;
}

TEST(Recurrence, MonthEndAnchorsComeBackAfterShortMonths) {
  struct Case { RecurrenceUnit unit; std::uint32_t every; const char* anchor; std::vector<const char*> dates; };
  using U = RecurrenceUnit;
  const Case cases[] = {
      {U::Month, 1, "2025-01-31", {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31", "2025-06-30"}},
      {U::Month, 1, "2024-01-31", {"2024-01-31", "2024-02-29", "2024-03-31"}},
      {U::Month, 1, "2025-01-30", {"2025-01-30", "2025-02-28", "2025-03-30", "2025-04-30"}},
      {U::Month, 1, "2023-12-29", {"2023-12-29", "2024-01-29", "2024-02-29", "2024-03-29"}},
      {U::Month, 12, "2024-02-29", {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      {U::Year, 1, "2024-02-29", {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      // 2100 is no leap year, 2000 was one.
      {U::Year, 4, "2096-02-29", {"2096-02-29", "2100-02-28", "2104-02-29"}},
      {U::Year, 100, "1900-02-28", {"1900-02-28", "2000-02-28", "2100-02-28"}},
      {U::Month, 1, "2025-08-31", {"2025-08-31", "2025-09-30", "2025-10-31", "2025-11-30", "2025-12-31"}},
  };
  for (const auto& c : cases) {
    const auto got = Following(Rule(c.unit, c.every, c.anchor), c.dates.size());
    for (std::size_t i = 0; i < c.dates.size(); ++i) EXPECT_EQ(got[i], D(c.dates[i])) << c.anchor << " #" << i;
  }
}

TEST(Recurrence, EndOfCalendarFailsAsInvalidDate) {
  struct Case { RecurrenceUnit unit; std::uint32_t every; const char* anchor; const char* asked; };
  using U = RecurrenceUnit;
  const Case cases[] = {
      {U::Month, 1, "2999-12-15", "2999-12-20"},
      {U::Day, 1, "2999-12-31", "2999-12-31"},  // fine: the anchor itself
      {U::Day, 366, "2999-01-01", "2999-01-02"},
      {U::Week, 366, "2995-01-01", "2995-01-02"},
      {U::Year, 366, "2700-01-01", "2700-01-02"},
      {U::Year, 1, "2999-02-01", "2999-02-02"},
  };
  for (const auto& c : cases) {
    const RecurrenceRule rule = Rule(c.unit, c.every, c.anchor);
    auto index = occurrence_index_from(rule, D(c.asked));
    auto next = next_occurrence_from(rule, D(c.asked));
    if (D(c.asked) <= rule.anchor_date) {
      EXPECT_EQ(next.value(), rule.anchor_date);
      continue;
    }
    EXPECT_EQ(Err(index), kInvalidDateText) << c.anchor;
    EXPECT_EQ(Err(next), kInvalidDateText) << c.anchor;
  }
  // The last occurrence that still fits is found.
  EXPECT_EQ(next_occurrence_from(Rule(U::Month, 1, "2999-11-30"), D("2999-12-01")).value(), D("2999-12-30"));
}

// The answer for far-off dates must be the one a plain walk from index 0
// finds; an estimate that overshoots would skip an occurrence.
TEST(Recurrence, FarDatesAgreeWithAWalkFromTheAnchor) {
  struct Case { RecurrenceUnit unit; std::uint32_t every; const char* anchor; };
  using U = RecurrenceUnit;
  const Case cases[] = {
      {U::Day, 1, "1901-03-01"},    {U::Day, 10, "1950-01-01"},  {U::Day, 366, "1900-01-01"},
      {U::Week, 1, "1950-01-02"},   {U::Week, 3, "2000-02-29"},  {U::Month, 1, "1950-01-31"},
      {U::Month, 2, "1960-12-31"},  {U::Month, 7, "1999-05-30"}, {U::Month, 366, "1900-03-31"},
      {U::Year, 1, "1904-02-29"},   {U::Year, 3, "1950-08-31"},  {U::Month, 1, "1950-02-28"},
  };
  for (const auto& c : cases) {
    const RecurrenceRule rule = Rule(c.unit, c.every, c.anchor);
    std::uint32_t walk = 0;
    auto walk_date = [&](std::uint32_t n) -> Result<Date> {
      switch (rule.unit) {
        case U::Day: return add_days(rule.anchor_date, std::int64_t{n} * rule.every);
        case U::Week: return add_days(rule.anchor_date, std::int64_t{n} * rule.every * 7);
        case U::Month: return add_months(rule.anchor_date, static_cast<std::int32_t>(n * rule.every), rule.anchor_date.day);
        case U::Year: return add_months(rule.anchor_date, static_cast<std::int32_t>(n * rule.every * 12), rule.anchor_date.day);
      }
      return fail(AppError::validation("invalid_recurrence"));
    };
    // Asked dates rise, so the walk never needs to go back.
    for (std::int64_t day = days_from_date(rule.anchor_date); day <= days_from_date(D("2900-01-01")); day += 13) {
      const Date asked = date_from_days(day).value();
      Result<Date> w = walk_date(walk);
      while (w.has_value() && *w < asked) w = walk_date(++walk);
      if (!w.has_value()) {
        EXPECT_EQ(Err(next_occurrence_from(rule, asked)), Err(w));
        break;
      }
      ASSERT_EQ(occurrence_index_from(rule, asked).value(), walk) << c.anchor << " asked " << asked;
      ASSERT_EQ(next_occurrence_from(rule, asked).value(), *w) << c.anchor << " asked " << asked;
    }
  }
}

TEST(Recurrence, DamagedRulesAreRefusedNotDividedByZero) {
  RecurrenceRule zero_step;
  zero_step.unit = RecurrenceUnit::Day;
  zero_step.every = 0;
  zero_step.anchor_date = D("2025-01-01");
  EXPECT_EQ(Err(occurrence_index_from(zero_step, D("2025-02-01"))), kInvalidRecurrenceText);
  EXPECT_EQ(Err(next_occurrence_from(zero_step, D("2025-02-01"))), kInvalidRecurrenceText);
  EXPECT_EQ(next_occurrence_from(zero_step, D("2025-01-01")).value(), D("2025-01-01"));

  RecurrenceRule no_unit = Rule(RecurrenceUnit::Month, 1, "2025-01-01");
  no_unit.unit = static_cast<RecurrenceUnit>(9);
  EXPECT_EQ(Err(next_occurrence_from(no_unit, D("2025-02-01"))), kInvalidRecurrenceText);
}

}  // namespace
}  // namespace ov
