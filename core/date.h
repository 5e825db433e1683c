// Calendar dates 1900-01-01..2999-12-31: validation, the one text form,
// day numbers and the day/month arithmetic every schedule is built from.
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/error.h"

namespace ov {

struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;

  // The only way to make a Date from parts; invalid_date when any rule fails.
  static Result<Date> make(std::int32_t year, std::uint8_t month, std::uint8_t day);

  auto operator<=>(const Date&) const = default;
  bool operator==(const Date&) const = default;
};

inline constexpr std::int64_t kMinDayNumber = -25567;  // 1900-01-01
inline constexpr std::int64_t kMaxDayNumber = 376199;  // 2999-12-31

bool is_leap_year(std::int64_t year);
std::uint8_t month_length(std::int64_t year, std::uint8_t month);

// Exactly "YYYY-MM-DD"; nothing trimmed, no other layout accepted.
Result<Date> parse_date(std::string_view text);
std::string date_text(Date d);
std::ostream& operator<<(std::ostream& os, Date d);

std::int64_t days_from_date(Date d);
Result<Date> date_from_days(std::int64_t days);
Result<Date> add_days(Date d, std::int64_t count);
// The month `count` months after d's month, on `wanted_day` clamped to its
// length (0 means the first). d's own day plays no part.
Result<Date> add_months(Date d, std::int32_t count, std::uint8_t wanted_day);

}  // namespace ov
