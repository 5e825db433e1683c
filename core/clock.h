// Readings of the wall clock in UTC whole seconds: stored timestamps, backup
// file names, wait times and today's date (UTC, or the user's local day). The clock is passed in so that
// tests can stand at any moment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/error.h"

namespace ov {

// 100-nanosecond intervals since 1601-01-01T00:00:00Z.
using FileTime = std::int64_t;

inline constexpr FileTime kUnixEpochFileTime = 116'444'736'000'000'000;
inline constexpr FileTime kFileTimePerSecond = 10'000'000;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual FileTime now() const = 0;
};

class SystemClock final : public Clock {
 public:
  FileTime now() const override;
};

// Always reads the moment it was given.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(FileTime at) : at_(at) {}
  FileTime now() const override { return at_; }

 private:
  FileTime at_;
};

// The process-wide system clock, the default of every reading below.
const Clock& system_clock();

// "2025-03-07T09:05:03Z"; a moment before 1970 reads as 1970-01-01T00:00:00Z.
// invalid_date when the year lies beyond 2999.
Result<std::string> timestamp_at(FileTime at);
Result<std::string> now_timestamp(const Clock& clock = system_clock());

// "2025-03-07_090503" from a timestamp text; invalid_timestamp (Unexpected)
// when it holds no "T".
Result<std::string> file_timestamp_from(std::string_view timestamp);
Result<std::string> file_timestamp(const Clock& clock = system_clock());

// Whole seconds since 1970-01-01T00:00:00Z, 0 before then.
std::int64_t unix_now(const Clock& clock = system_clock());

// Today's UTC date; invalid_date beyond 2999-12-31.
Result<Date> today_utc(const Clock& clock = system_clock());

// Today's date in the computer's time zone (TZ, else the system's setting):
// the user's day, which the front end also takes for "today". invalid_date
// outside 1900-01-01..2999-12-31.
Result<Date> today_local(const Clock& clock = system_clock());

}  // namespace ov
