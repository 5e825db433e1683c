// The summary report on a small book: month rows, totals, stats, the chart,
// the period bounds, and what never counts (other account types, void entries).
#include <gtest/gtest.h>

#include "report_test_support.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using testing::report_request;

// Month label, income, expense and difference of one table row.
struct MonthRow {
  std::string label;
  Amount income, expense, difference;
  bool operator==(const MonthRow&) const = default;
};

std::vector<MonthRow> month_rows(const ReportTable& table) {
  std::vector<MonthRow> rows;
  for (const ReportRow& row : table.rows) {
    EXPECT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].kind, CellKind::Text);
    rows.push_back({row[0].text, row[1].value, row[2].value, row[3].value});
  }
  return rows;
}

class SummaryReport : public testing::ReportBookTest {
 protected:
  void SetUp() override {
    income("2025-01-10", 100000);
    expense("2025-01-14", 1000);
    expense("2025-01-20", 30000);
    post(EntryKind::Transfer, "2025-01-21", book_.bank, book_.cash, 50000);  // asset lines only
    expense("2025-02-05", 20000);
    const std::int64_t voided = expense("2025-02-06", 99900);
    EXPECT_TRUE(mark_entry_void(db(), book_.id, voided, "yanlış").has_value());
    expense("2025-02-11", 700);
    post(EntryKind::Refund, "2025-03-03", book_.income, book_.cash, 5000);  // income given back
  }
};

TEST_F(SummaryReport, ListsEveryMonthWithItsIncomeExpenseAndDifference) {
  const ReportView view = build(report_request("summary")).value();
  EXPECT_EQ(view.kind, "summary");
  EXPECT_EQ(view.title, "Gelir-gider özeti");
  EXPECT_EQ(view.period, "Tüm zamanlar");
  EXPECT_EQ(view.currency, "TRY");
  EXPECT_EQ(view.generated_on, testing::date_of("2025-06-30"));

  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Ay ay gelir ve gider");
  EXPECT_EQ(table.columns, (std::vector<ReportColumn>{{"Ay", ColumnKind::Text},
                                                      {"Gelir", ColumnKind::Money},
                                                      {"Gider", ColumnKind::Money},
                                                      {"Fark", ColumnKind::Money}}));
  // The refund leaves March with negative income rather than dropping it.
  EXPECT_EQ(month_rows(table), (std::vector<MonthRow>{{"Ocak 2025", 100000, 31000, 69000},
                                                      {"Şubat 2025", 0, 20700, -20700},
                                                      {"Mart 2025", -5000, 0, -5000}}));
  EXPECT_EQ(table.total, (ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(95000),
                                    ReportCell::money(51700), ReportCell::money(43300)}));
  EXPECT_EQ(table.row_count, 3u);
  EXPECT_FALSE(table.note.has_value());

  EXPECT_EQ(view.stats, (std::vector<ReportStat>{money_stat("Toplam gelir", 95000, Tone::Income),
                                                 money_stat("Toplam gider", 51700, Tone::Expense),
                                                 money_stat("Gelir-gider farkı", 43300)}));
  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Bars);
  EXPECT_EQ(chart.title, "Aylık gelir ve gider");
  EXPECT_EQ(chart.labels, (std::vector<std::string>{"Ocak 2025", "Şubat 2025", "Mart 2025"}));
  EXPECT_EQ(chart.series, (std::vector<ReportSeries>{{"Gelir", Tone::Income, {100000, 0, -5000}},
                                                     {"Gider", Tone::Expense, {31000, 20700, 0}}}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{std::string(kAccrualNote)}));
}

TEST_F(SummaryReport, PeriodBoundsAreInclusiveAndCutInsideAMonth) {
  const ReportView view = build(report_request("summary", "2025-01-15", "2025-02-10")).value();
  EXPECT_EQ(view.period, "15.01.2025 – 10.02.2025");
  EXPECT_EQ(month_rows(view.tables[0]), (std::vector<MonthRow>{{"Ocak 2025", 0, 30000, -30000},
                                                               {"Şubat 2025", 0, 20000, -20000}}));

  const ReportView until = build(report_request("summary", std::nullopt, "2025-02-05")).value();
  EXPECT_EQ(month_rows(until.tables[0]), (std::vector<MonthRow>{{"Ocak 2025", 100000, 31000, 69000},
                                                                {"Şubat 2025", 0, 20000, -20000}}));
  const ReportView one_day = build(report_request("summary", "2025-01-20", "2025-01-20")).value();
  EXPECT_EQ(month_rows(one_day.tables[0]), (std::vector<MonthRow>{{"Ocak 2025", 0, 30000, -30000}}));
}

TEST_F(SummaryReport, APeriodWithoutLinesGivesZerosNoChartAndAnEmptyTable) {
  const ReportView view = build(report_request("summary", "2026-01-01", "2026-12-31")).value();
  EXPECT_EQ(view.stats, (std::vector<ReportStat>{money_stat("Toplam gelir", 0, Tone::Income),
                                                 money_stat("Toplam gider", 0, Tone::Expense),
                                                 money_stat("Gelir-gider farkı", 0)}));
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 1u);
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(view.tables[0].row_count, 0u);
  EXPECT_EQ(view.tables[0].total, (ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(0),
                                             ReportCell::money(0), ReportCell::money(0)}));
  EXPECT_EQ(view.notes.size(), 1u);
}

TEST_F(SummaryReport, OtherBooksNeverCount) {
  const testing::FixtureBook other = testing::create_fixture_book(db(), "Dükkan");
  post_test_expense(db(), other, "2025-01-05", 123456);
  const ReportView view = build(report_request("summary")).value();
  EXPECT_EQ(view.stats[1].value, ReportCell::money(51700));
}

TEST_F(SummaryReport, TotalsBeyondSixtyFourBitsFailAsOverflow) {
  // Each month fits 64 bits on its own; only their sum does not.
  const Amount big = std::numeric_limits<Amount>::max() - 10;
  testing::forget_ledger_volume(db());
  income("2027-01-01", big);
  testing::forget_ledger_volume(db());
  income("2027-02-01", big);
  const auto result = build(report_request("summary", "2027-01-01", std::nullopt));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), AppError::amount_overflow());
}

TEST_F(SummaryReport, AMonthWhoseDifferenceLeavesSixtyFourBitsFailsAsOverflow) {
  const Amount big = std::numeric_limits<Amount>::max() - 10;
  testing::forget_ledger_volume(db());
  income("2028-01-01", big);
  testing::forget_ledger_volume(db());
  post(EntryKind::Refund, "2028-01-02", book_.income, book_.cash, big);  // income back to zero
  testing::forget_ledger_volume(db());
  post(EntryKind::Refund, "2028-01-03", book_.income, book_.cash, big);  // and far below it
  testing::forget_ledger_volume(db());
  expense("2028-01-04", big);
  const auto result = build(report_request("summary", "2028-01-01", std::nullopt));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), AppError::amount_overflow());
}

}  // namespace
}  // namespace ov
