// Clock readings at chosen moments: stored timestamp text, file-name text,
// seconds and today's date, and the bounds of the date range.
#include "core/clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/scoped_env.h"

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

// The user's day around midnight in three zones. The zones are written as
// POSIX rules so that the test needs no time-zone database.
TEST(Clock, TodayLocalIsTheDayInTheComputersZone) {
  constexpr const char* kIstanbul = "<+03>-3";
  constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
  struct Case { const char* zone; std::int64_t at; const char* local; const char* utc; };
  const Case cases[] = {
      {kIstanbul, 1'835'472'600, "2028-03-01", "2028-02-29"},  // 00:30 on 1 March, 21:30Z
      {kIstanbul, 1'835'470'799, "2028-02-29", "2028-02-29"},  // 23:59:59 on 29 February
      {kIstanbul, 1'861'909'200, "2029-01-01", "2028-12-31"},  // midnight at the turn of the year
      {"UTC0", 1'835'481'599, "2028-02-29", "2028-02-29"},
      {"UTC0", 1'835'481'600, "2028-03-01", "2028-03-01"},
      {kNewYork, 1'835'485'200, "2028-02-29", "2028-03-01"},   // 20:00 on 29 February, 01:00Z
      {kNewYork, 1'835'499'600, "2028-03-01", "2028-03-01"},   // midnight
      {kNewYork, 1'836'450'000, "2028-03-12", "2028-03-12"},   // 00:00 EST; summer time starts at 02:00
      {kNewYork, 1'836'532'799, "2028-03-12", "2028-03-13"},   // 23:59:59 EDT
  };
  for (const auto& c : cases) {
    const testing::ScopedEnv zone("TZ", c.zone);
    const FixedClock clock(at_unix(c.at));
    EXPECT_EQ(date_text(today_local(clock).value()), c.local) << c.zone << " " << c.at;
    EXPECT_EQ(date_text(today_utc(clock).value()), c.utc) << c.zone << " " << c.at;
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
