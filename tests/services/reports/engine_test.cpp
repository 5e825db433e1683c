// The report engine's shared checks and their order (book, period, key), the
// dispatch over every key, and the row-limit and paging helpers.
#include <gtest/gtest.h>

#include <array>

#include "report_test_support.h"

namespace ov {
namespace {

using testing::report_request;

constexpr std::array<std::string_view, 20> kKeys = {
    "summary", "income",  "expense",    "categories", "accounts", "cashflow",  "records",
    "debts",   "party",   "loans",      "cards",      "budget",   "recurring", "activities",
    "assets",  "farm",    "livestock",  "branches",   "channels", "jobs"};

class ReportEngine : public testing::ReportBookTest {};

TEST_F(ReportEngine, AReversedPeriodFailsForEveryKeyAlsoStateReportsAndUnknownOnes) {
  std::vector<std::string_view> keys(kKeys.begin(), kKeys.end());
  keys.push_back("nope");
  for (std::string_view key : keys) {
    const auto result = build(report_request(key, "2025-03-10", "2025-03-09"));
    ASSERT_FALSE(result.has_value()) << key;
    EXPECT_EQ(result.error(), AppError::validation("invalid_date_range")) << key;
    EXPECT_EQ(result.error().message_key, "errors.invalid_date_range");
    EXPECT_TRUE(result.error().params.empty());
  }
}

TEST_F(ReportEngine, AMissingBookIsReportedBeforeThePeriodAndTheKey) {
  const auto result = build_report(db(), book_.id + 100, report_request("nope", "2025-03-10", "2025-03-09"), true);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "not_found");
}

TEST_F(ReportEngine, KeysAreComparedByteForByte) {
  for (std::string_view key : {"Summary", " summary", "summary ", "SUMMARY", "", "summaryx", "work"}) {
    const auto result = build(report_request(key));
    ASSERT_FALSE(result.has_value()) << key;
    EXPECT_EQ(result.error(), AppError::validation("unknown_report")) << key;
  }
}

TEST_F(ReportEngine, EveryCatalogueKeyReachesABuilder) {
  // Also the work reports, which this book's catalogue does not offer.
  for (std::string_view key : kKeys) {
    const auto result = build(report_request(key, "2025-01-01", "2025-12-31"));
    if (!result) {
      EXPECT_NE(result.error().code, "unknown_report") << key;
    }
  }
}

TEST_F(ReportEngine, OneDayAndOpenPeriodsAreAccepted) {
  const std::pair<std::optional<std::string_view>, std::optional<std::string_view>> periods[] = {
      {"2025-03-10", "2025-03-10"}, {"2025-03-10", std::nullopt}, {std::nullopt, "2025-03-10"},
      {std::nullopt, std::nullopt}};
  for (const auto& [from, to] : periods) {
    EXPECT_TRUE(build(report_request("summary", from, to)).has_value());
  }
}

TEST_F(ReportEngine, TheSameRequestGivesTheSameDocumentOnScreenAndForAFile) {
  income("2025-01-10", 1000);
  expense("2025-02-10", 300);
  const ReportRequest request = report_request("summary");
  EXPECT_EQ(build(request, true).value(), build(request, false).value());
}

TEST(ReportRowLimit, TheScreenShowsAtMostTheLimitAFileEverything) {
  testing::TestDatabase database;
  const Book book;
  const ReportRequest request = report_request("records");
  const ReportContext screen{database.connection(), book, request, true};
  const ReportContext file{database.connection(), book, request, false};
  EXPECT_EQ(screen.row_limit, 300u);
  const std::pair<std::int64_t, std::int64_t> screen_cases[] = {{0, 0}, {299, 299}, {300, 300}, {301, 300}, {1250, 300}};
  for (const auto& [count, shown] : screen_cases) EXPECT_EQ(report_rows_wanted(screen, count), shown) << count;
  EXPECT_EQ(report_rows_wanted(file, 1250), 1250);
  EXPECT_EQ(report_rows_wanted(file, -1), 0);
}

TEST(ReportPages, PagesAreBoundedAndStopAtTheEndOrAtAnEmptyPage) {
  struct Case {
    std::int64_t first, end;
    std::int64_t available;  // rows the fake source holds
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;  // (limit, offset) per call
  };
  const Case cases[] = {
      {0, 0, 10, {}},
      {0, 300, 10'000, {{300, 0}}},
      {50, 350, 10'000, {{300, 50}}},
      {0, 2'500'000, 3'000'000, {{1'000'000, 0}, {1'000'000, 1'000'000}, {500'000, 2'000'000}}},
      // The source ran dry early: the empty page ends the reading.
      {0, 2'500'000, 1'200'000, {{1'000'000, 0}, {1'000'000, 1'000'000}, {1'000'000, 1'200'000}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    const Status status = read_report_pages(c.first, c.end, [&](std::int64_t limit, std::int64_t offset) {
      asked.emplace_back(limit, offset);
      return Result<std::int64_t>(std::clamp<std::int64_t>(c.available - offset, 0, limit));
    });
    EXPECT_TRUE(status.has_value());
    EXPECT_EQ(asked, c.asked) << c.first << ".." << c.end;
  }
}

TEST(ReportPages, APageErrorEndsTheReading) {
  int calls = 0;
  const Status status = read_report_pages(0, 3'000'000, [&](std::int64_t, std::int64_t) -> Result<std::int64_t> {
    if (++calls == 2) return fail(AppError::integrity("database_error"));
    return 1'000'000;
  });
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, "database_error");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace ov
