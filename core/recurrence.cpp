// Recurrence schedules: each occurrence is computed from the anchor, never
// from the one before, so month-end anchors come back after short months.
#include "core/recurrence.h"

#include <limits>

namespace ov {
namespace {

AppError invalid_recurrence() { return AppError::validation("invalid_recurrence"); }

constexpr std::uint32_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

Result<Date> occurrence(const RecurrenceRule& rule, std::uint32_t n) {
  const unsigned __int128 steps = static_cast<unsigned __int128>(n) * rule.every;
  switch (rule.unit) {
    case RecurrenceUnit::Day:
    case RecurrenceUnit::Week: {
      const unsigned __int128 days = rule.unit == RecurrenceUnit::Week ? steps * 7 : steps;
      // Far beyond the calendar either way; add_days would refuse it too.
      if (days > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()))
        return fail(AppError::invalid_date());
      return add_days(rule.anchor_date, static_cast<std::int64_t>(days));
    }
    case RecurrenceUnit::Month:
    case RecurrenceUnit::Year: {
      const unsigned __int128 months = rule.unit == RecurrenceUnit::Year ? steps * 12 : steps;
      if (months > static_cast<unsigned __int128>(std::numeric_limits<std::int32_t>::max()))
        return fail(AppError::invalid_date());
      return add_months(rule.anchor_date, static_cast<std::int32_t>(months), rule.anchor_date.day);
    }
  }
  // A unit byte read from storage that names no unit.
  return fail(invalid_recurrence());
}

// A starting index that never passes the answer, so the walk after it takes
// at most three steps.
Result<std::uint64_t> estimate_index(const RecurrenceRule& rule, Date date) {
  const Date& a = rule.anchor_date;
  switch (rule.unit) {
    case RecurrenceUnit::Day:
    case RecurrenceUnit::Week: {
      const auto diff = static_cast<std::uint64_t>(days_from_date(date) - days_from_date(a));
      const std::uint64_t step = rule.unit == RecurrenceUnit::Week ? std::uint64_t{rule.every} * 7 : rule.every;
      return diff / step;
    }
    case RecurrenceUnit::Month:
    case RecurrenceUnit::Year: {
      const std::int64_t m = (static_cast<std::int64_t>(date.year) - a.year) * 12 + date.month - a.month;
      const std::uint64_t step = rule.unit == RecurrenceUnit::Year ? std::uint64_t{rule.every} * 12 : rule.every;
      // Occurrence q − 1 always lies in an earlier month than the date, so
      // the day of month cannot make it overshoot.
      const std::uint64_t q = static_cast<std::uint64_t>(m) / step;
      return q >= 2 ? q - 1 : 0;
    }
  }
  return fail(invalid_recurrence());
}

}  // namespace

Result<RecurrenceUnit> parse_recurrence_unit(std::string_view text) {
  if (text == "DAY") return RecurrenceUnit::Day;
  if (text == "WEEK") return RecurrenceUnit::Week;
  if (text == "MONTH") return RecurrenceUnit::Month;
  if (text == "YEAR") return RecurrenceUnit::Year;
  return fail(invalid_recurrence());
}

std::string_view as_str(RecurrenceUnit unit) {
  switch (unit) {
    case RecurrenceUnit::Day: return "DAY";
    case RecurrenceUnit::Week: return "WEEK";
    case RecurrenceUnit::Month: return "MONTH";
    case RecurrenceUnit::Year: return "YEAR";
  }
  return "";
}

Result<RecurrenceRule> RecurrenceRule::make(RecurrenceUnit unit, std::uint32_t every, Date anchor_date) {
  if (every < kMinRecurrenceEvery || every > kMaxRecurrenceEvery) return fail(invalid_recurrence());
  RecurrenceRule rule;
  rule.unit = unit;
  rule.every = every;
  rule.anchor_date = anchor_date;
  return rule;
}

Result<std::uint32_t> occurrence_index_from(const RecurrenceRule& rule, Date date) {
  if (date <= rule.anchor_date) return 0u;
  // A rule assembled from a damaged row would otherwise divide by zero.
  if (rule.every == 0) return fail(invalid_recurrence());
  const std::uint64_t estimate = OV_TRY(estimate_index(rule, date));
  if (estimate > kMaxIndex) return fail(invalid_recurrence());
  for (auto i = static_cast<std::uint32_t>(estimate);; ++i) {
    const Date d = OV_TRY(occurrence(rule, i));
    if (d >= date) return i;
    if (i == kMaxIndex) return fail(invalid_recurrence());
  }
}

Result<Date> next_occurrence_from(const RecurrenceRule& rule, Date date) {
  const std::uint32_t i = OV_TRY(occurrence_index_from(rule, date));
  return occurrence(rule, i);
}

}  // namespace ov
