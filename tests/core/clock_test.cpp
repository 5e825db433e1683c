// Clock readings at chosen moments: stored timestamp text, file-name text,
// seconds and today's date, and the bounds of the date range.
#include "core/clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace ov {
namespace {

FileTime at_unix(std::int64_t seconds, std::int64_t hundred_ns = 0) {
  return kUnixEpochFileTime + seconds * kFileTimePerSecond + hundred_ns;
}

TEST(Clock, ReadingsAtAMoment) {
  struct Case { FileTime at; const char* stamp; const char* file; std::int64_t seconds; const char* today; };
  const Case cases[] = {
      // Fractions of a second are cut, not rounded.
      {at_unix(1'741'338'303, 1'230'000), "2025-03-07T09:05:03Z", "2025-03-07_090503", 1'741'338'303, "2025-03-07"},
      {at_unix(1'741'338'303, 9'999'999), "2025-03-07T09:05:03Z", "2025-03-07_090503", 1'741'338'303, "2025-03-07"},
      {at_unix(1'735'689'599), "2024-12-31T23:59:59Z", "2024-12-31_235959", 1'735'689'599, "2024-12-31"},
      {at_unix(1'735'689'600), "2025-01-01T00:00:00Z", "2025-01-01_000000", 1'735'689'600, "2025-01-01"},
      {at_unix(951'782'400), "2000-02-29T00:00:00Z", "2000-02-29_000000", 951'782'400, "2000-02-29"},
      {kUnixEpochFileTime, "1970-01-01T00:00:00Z", "1970-01-01_000000", 0, "1970-01-01"},
      // Before 1970, even before 1601, everything reads as the epoch.
      {kUnixEpochFileTime - 1, "1970-01-01T00:00:00Z", "1970-01-01_000000", 0, "1970-01-01"},
      {0, "1970-01-01T00:00:00Z", "1970-01-01_000000", 0, "1970-01-01"},
      {-5, "1970-01-01T00:00:00Z", "1970-01-01_000000", 0, "1970-01-01"},
      {at_unix(32'503'679'999), "2999-12-31T23:59:59Z", "2999-12-31_235959", 32'503'679'999, "2999-12-31"},
  };
  for (const auto& c : cases) {
    const FixedClock clock(c.at);
    EXPECT_EQ(now_timestamp(clock).value(), c.stamp) << c.at;
    EXPECT_EQ(file_timestamp(clock).value(), c.file) << c.at;
    EXPECT_EQ(unix_now(clock), c.seconds) << c.at;
    EXPECT_EQ(date_text(today_utc(clock).value()), c.today) << c.at;
  }
}

TEST(Clock, BeyondTheYear2999) {
  for (FileTime at : {at_unix(32'503'680'000), at_unix(32'535'215'999), std::numeric_limits<FileTime>::max()}) {
    const FixedClock clock(at);
    EXPECT_EQ(now_timestamp(clock).error(), AppError::invalid_date());
    EXPECT_EQ(file_timestamp(clock).error(), AppError::invalid_date());
    EXPECT_EQ(today_utc(clock).error(), AppError::invalid_date());
    EXPECT_EQ(unix_now(clock), (at - kUnixEpochFileTime) / kFileTimePerSecond);
  }
}

TEST(Clock, FileTimestampFromText) {
  EXPECT_EQ(file_timestamp_from("2025-03-07T09:05:03Z").value(), "2025-03-07_090503");
  EXPECT_EQ(file_timestamp_from("2025-03-07T09:05:03ZZ").value(), "2025-03-07_090503");
  EXPECT_EQ(file_timestamp_from("2025-03-07T09:05:03").value(), "2025-03-07_090503");
  EXPECT_EQ(file_timestamp_from("aTbTc").value(), "a_bTc");  // split at the first T only
  EXPECT_EQ(file_timestamp_from("2025-03-07 09:05:03Z").error(), AppError::unexpected("invalid_timestamp"));
  EXPECT_EQ(file_timestamp_from("").error(), AppError::unexpected("invalid_timestamp"));
}

TEST(Clock, SystemClockIsNearNow) {
  const std::int64_t now = unix_now();
  EXPECT_GT(now, 1'700'000'000);  // after November 2023
  const std::string stamp = now_timestamp().value();
  ASSERT_EQ(stamp.size(), 20u);
  EXPECT_EQ(stamp[10], 'T');
  EXPECT_EQ(stamp.back(), 'Z');
  EXPECT_TRUE(parse_date(stamp.substr(0, 10)).has_value());
}

}  // namespace
}  // namespace ov
