// Schedules of recurring items: every N days, weeks, months or years counted
// from an anchor date, and the first occurrence on or after a given date.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/date.h"
#include "core/error.h"

namespace ov {

// The numeric values are the stored byte; the texts are the stored and
// exchanged form.
enum class RecurrenceUnit : std::uint8_t {
  Day = 0,
  Week = 1,
  Month = 2,
  Year = 3,
};

// Exact, case-sensitive "DAY", "WEEK", "MONTH" or "YEAR"; invalid_recurrence
// for anything else.
Result<RecurrenceUnit> parse_recurrence_unit(std::string_view text);
std::string_view as_str(RecurrenceUnit unit);

inline constexpr std::uint32_t kMinRecurrenceEvery = 1;
inline constexpr std::uint32_t kMaxRecurrenceEvery = 366;

struct RecurrenceRule {
  RecurrenceUnit unit = RecurrenceUnit::Month;
  std::uint32_t every = 1;  // steps of `unit` between occurrences
  Date anchor_date;         // occurrence 0

  // invalid_recurrence when `every` lies outside 1..366.
  static Result<RecurrenceRule> make(RecurrenceUnit unit, std::uint32_t every, Date anchor_date);

  bool operator==(const RecurrenceRule&) const = default;
};

// The smallest occurrence index whose date is on or after `date`. Constant
// time however far the date lies from the anchor.
Result<std::uint32_t> occurrence_index_from(const RecurrenceRule& rule, Date date);

// The first occurrence on or after `date` (the date itself counts).
Result<Date> next_occurrence_from(const RecurrenceRule& rule, Date date);

}  // namespace ov
