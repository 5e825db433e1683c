// The report document's wording helpers: period lines, dates, month labels,
// the opened document and the export format words.
#include <gtest/gtest.h>

#include "services/reports/document.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::date_of;

ReportRequest request_between(std::optional<std::string_view> from, std::optional<std::string_view> to) {
  ReportRequest request;
  request.kind = "summary";
  if (from) request.from = date_of(*from);
  if (to) request.to = date_of(*to);
  request.today = date_of("2025-06-30");
  return request;
}

TEST(ReportWording, PeriodLineFollowsWhichBoundsAreGiven) {
  struct Case {
    std::optional<std::string_view> from, to;
    std::string_view period;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "Tüm zamanlar"},
      {"2025-03-05", "2025-03-05", "05.03.2025"},
      {"2025-01-01", "2025-03-31", "01.01.2025 – 31.03.2025"},
      {"2025-03-05", std::nullopt, "05.03.2025 tarihinden itibaren"},
      {std::nullopt, "2025-03-05", "05.03.2025 tarihine kadar"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report_period_text(request_between(c.from, c.to)), c.period);
  }
}

TEST(ReportWording, DatesHaveTwoDigitDayAndMonthAndTheFullYear) {
  EXPECT_EQ(report_date_text(date_of("2025-03-05")), "05.03.2025");
  EXPECT_EQ(report_date_text(date_of("1900-12-31")), "31.12.1900");
  EXPECT_EQ(report_as_of_text(date_of("2026-01-09")), "09.01.2026 itibarıyla");
}

TEST(ReportWording, MonthLabelNamesTheMonthOrKeepsWhatItCannotRead) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2025-01", "Ocak 2025"},  {"2024-12", "Aralık 2024"}, {"2025-08", "Ağustos 2025"},
      {"2024-13", "13 2024"},    {"2024-00", "00 2024"},     {"2024-ab", "ab 2024"},
      {"2024", " 2024"},         {"2024-1", "Ocak 2024"},    {"2024-", " 2024"},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(month_label(key), label) << key;
}

TEST(ReportWording, NewViewTakesKindCurrencyAndTodayAndNothingElse) {
  Book book;
  book.id = 4;
  book.base_currency = "EUR";
  ReportRequest request = request_between("2024-01-01", "2024-01-31");
  request.kind = "debts";
  const ReportView view = new_report_view(book, request, "Borç ve alacaklar", "x");
  EXPECT_EQ(view.kind, "debts");
  EXPECT_EQ(view.title, "Borç ve alacaklar");
  EXPECT_EQ(view.period, "x");
  EXPECT_EQ(view.currency, "EUR");
  EXPECT_EQ(view.generated_on, date_of("2025-06-30"));  // today, not the period
  EXPECT_FALSE(view.subject.has_value());
  EXPECT_TRUE(view.stats.empty() && view.charts.empty() && view.tables.empty() && view.notes.empty());
}

TEST(ReportWording, ExportFormatIsOneOfThreeExactWords) {
  EXPECT_EQ(parse_export_format("xlsx"), ExportFormat::Xlsx);
  EXPECT_EQ(parse_export_format("csv"), ExportFormat::Csv);
  EXPECT_EQ(parse_export_format("pdf"), ExportFormat::Pdf);
  for (std::string_view text : {"XLSX", " pdf", "pdf ", "", "xls", "Csv"}) {
    EXPECT_FALSE(parse_export_format(text).has_value()) << text;
  }
  for (ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv, ExportFormat::Pdf}) {
    EXPECT_EQ(parse_export_format(export_format_word(format)), format);
  }
}

}  // namespace
}  // namespace ov
