// Calendar date rules: civil-from-days and days-from-civil on a March-based year.
#include "core/date.h"

#include <cstdio>
#include <limits>

namespace ov {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

bool is_leap_year(std::int64_t year) {
  return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
}

std::uint8_t month_length(std::int64_t year, std::uint8_t month) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return is_leap_year(year) ? 29 : 28;
    default: return 31;
  }
}

Result<Date> Date::make(std::int32_t year, std::uint8_t month, std::uint8_t day) {
  if (year < 1900 || year > 2999 || month < 1 || month > 12 || day < 1 || day > month_length(year, month))
    return fail(AppError::invalid_date());
  Date d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

Result<Date> parse_date(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return fail(AppError::invalid_date());
  auto digits = [&](std::size_t from, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return fail(AppError::invalid_date());
  return Date::make(y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d));
}

std::string date_text(Date d) {
  // Digit by digit where every field fits its width: a posting writes its
  // date three times, and snprintf showed in the import's profile for it.
  if (d.year >= 0 && d.year <= 9999 && d.month <= 99 && d.day <= 99) {
    std::string out = "0000-00-00";
    const auto year = static_cast<unsigned>(d.year);
    out[0] = static_cast<char>('0' + year / 1000);
    out[1] = static_cast<char>('0' + year / 100 % 10);
    out[2] = static_cast<char>('0' + year / 10 % 10);
    out[3] = static_cast<char>('0' + year % 10);
    out[5] = static_cast<char>('0' + d.month / 10);
    out[6] = static_cast<char>('0' + d.month % 10);
    out[8] = static_cast<char>('0' + d.day / 10);
    out[9] = static_cast<char>('0' + d.day % 10);
    return out;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year), static_cast<unsigned>(d.month),
                static_cast<unsigned>(d.day));
  return buf;
}

std::ostream& operator<<(std::ostream& os, Date d) { return os << date_text(d); }

std::int64_t days_from_date(Date d) {
  std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  std::int64_t era = floor_div(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = d.month <= 2 ? d.month + 9 : d.month - 3;
  std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Result<Date> date_from_days(std::int64_t n) {
  // Checking the range first keeps every step below far from overflow.
  if (n < kMinDayNumber || n > kMaxDayNumber) return fail(AppError::invalid_date());
  std::int64_t z = n + 719468;
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Date::make(static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day));
}

Result<Date> add_days(Date d, std::int64_t count) {
  std::int64_t sum;
  if (__builtin_add_overflow(days_from_date(d), count, &sum)) return fail(AppError::invalid_date());
  return date_from_days(sum);
}

Result<Date> add_months(Date d, std::int32_t count, std::uint8_t wanted_day) {
  std::int64_t t = static_cast<std::int64_t>(d.year) * 12 + (d.month - 1) + count;
  std::int64_t year = floor_div(t, 12);
  if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max())
    return fail(AppError::invalid_date());
  auto month = static_cast<std::uint8_t>(t - year * 12 + 1);
  std::uint8_t len = month_length(year, month);
  std::uint8_t day = wanted_day == 0 ? 1 : (wanted_day < len ? wanted_day : len);
  return Date::make(static_cast<std::int32_t>(year), month, day);
}

}  // namespace ov
