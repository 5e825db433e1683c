// Clock readings: the system clock as a file time and the UTC texts and
// numbers built from it.
#include "core/clock.h"

#include <chrono>
#include <ctime>
#include <string>
#include <utility>

namespace ov {
namespace {

// Time since 1970 in file-time units; moments before 1970 all count as 1970.
FileTime since_unix_epoch(FileTime at) { return at > kUnixEpochFileTime ? at - kUnixEpochFileTime : 0; }

}  // namespace

FileTime SystemClock::now() const {
  using Ticks = std::chrono::duration<FileTime, std::ratio<1, kFileTimePerSecond>>;
  const auto ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochFileTime + ticks.count();
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

Result<std::string> timestamp_at(FileTime at) {
  const std::int64_t seconds = since_unix_epoch(at) / kFileTimePerSecond;
  const Date day = OV_TRY(date_from_days(seconds / 86400));
  const auto in_day = static_cast<int>(seconds % 86400);
  std::string text = date_text(day);
  text += "T00:00:00Z";
  char* time = text.data() + text.size() - 10;
  for (const auto& [offset, value] : {std::pair{1, in_day / 3600}, {4, in_day / 60 % 60}, {7, in_day % 60}}) {
    time[offset] = static_cast<char>('0' + value / 10);
    time[offset + 1] = static_cast<char>('0' + value % 10);
  }
  return text;
}

Result<std::string> now_timestamp(const Clock& clock) { return timestamp_at(clock.now()); }

Result<std::string> file_timestamp_from(std::string_view timestamp) {
  const std::size_t t = timestamp.find('T');
  if (t == std::string_view::npos) return fail(AppError::unexpected("invalid_timestamp"));
  std::string_view time = timestamp.substr(t + 1);
  while (time.ends_with('Z')) time.remove_suffix(1);
  std::string out(timestamp.substr(0, t));
  out += '_';
  for (char c : time) {
    if (c != ':') out += c;
  }
  return out;
}

Result<std::string> file_timestamp(const Clock& clock) {
  const std::string timestamp = OV_TRY(now_timestamp(clock));
  return file_timestamp_from(timestamp);
}

std::int64_t unix_now(const Clock& clock) { return since_unix_epoch(clock.now()) / kFileTimePerSecond; }

Result<Date> today_utc(const Clock& clock) {
  return date_from_days(since_unix_epoch(clock.now()) / (kFileTimePerSecond * 86400));
}

Result<Date> today_local(const Clock& clock) {
  const auto seconds = static_cast<std::time_t>(since_unix_epoch(clock.now()) / kFileTimePerSecond);
  ::tzset();  // the zone as it is set now, not as it was at the first reading
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return fail(AppError::invalid_date());
  return Date::make(local.tm_year + 1900, static_cast<std::uint8_t>(local.tm_mon + 1),
                    static_cast<std::uint8_t>(local.tm_mday));
}

}  // namespace ov
