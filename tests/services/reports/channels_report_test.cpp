// The sales channels report: the chart and the two tables per channel,
// channels of the same name, archived ones charted last, and costs that
// carry no channel.
#include <gtest/gtest.h>

#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;
using testing::show_stats;
using testing::show_total;

class ChannelsReport : public testing::WorkReportTest {};

TEST_F(ChannelsReport, ABookWithoutChannelsHasNoChartAndBareTables) {
  activity("PROJECT", "Şube");
  const ReportView view = build(report_request("channels")).value();
  EXPECT_EQ(view.title, "Satış kanalı raporu");
  EXPECT_EQ(show_stats(view.stats),
            (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense", "Gelir-gider farkı =0 -"}));
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 2u);
  EXPECT_EQ(view.tables[0].title, "Satış kanalı bazlı gelir-gider");
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(show_total(view.tables[0]), (Cells{"Toplam", "=0", "=0", "=0"}));
  EXPECT_EQ(labels_of(view.tables[1].columns), (Cells{"Satış kanalı", "Toplam"}));
  EXPECT_EQ(show_total(view.tables[1]), (Cells{"Toplam", "=0"}));
  EXPECT_EQ(view.tables[1].note, "Her sütun bir gider kategorisidir; yalnız kanala bağlanmış kayıtlar sayılır.");
  EXPECT_EQ(view.notes.size(), 1u);
}

TEST_F(ChannelsReport, ChannelsInListOrderWithTheirCostsByCategory) {
  const AccountRef commission = category(false, "Komisyon");
  const AccountRef shipping = category(false, "Kargo");
  const std::int64_t site = activity("CHANNEL", "Site");
  const std::int64_t first = activity("CHANNEL", "Pazar");
  // The form refuses a second channel of the same name; an older book may hold one.
  const std::int64_t second = activity("CHANNEL", "Pazar 2");
  testing::exec_or_throw(db(), "UPDATE activities SET name = 'Pazar' WHERE id = " + std::to_string(second));
  archive(site);
  earn(site, "2025-04-01", 70000);
  spend(site, "2025-04-02", 5000, shipping);
  earn(first, "2025-04-03", 100000);
  spend(first, "2025-04-04", 12000, commission);
  spend(first, "2025-04-05", 3000, shipping);
  earn(second, "2025-04-06", 40000);
  spend(std::nullopt, "2025-04-07", 8800, commission);  // a commission without its channel

  const ReportView view = build(report_request("channels", "2025-04-01", "2025-04-30")).value();
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =210000 income", "Toplam gider =20000 expense",
                                           "Gelir-gider farkı =190000 -"}));
  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Bars);
  EXPECT_EQ(chart.title, "Kanallara göre gelir ve gider");
  EXPECT_EQ(chart.labels, (Cells{"Pazar", "Pazar", "Site"}));
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[0], (ReportSeries{"Gelir", Tone::Income, {100000, 40000, 70000}}));
  EXPECT_EQ(chart.series[1], (ReportSeries{"Gider", Tone::Expense, {15000, 0, 5000}}));

  EXPECT_EQ(labels_of(view.tables[0].columns), (Cells{"Satış kanalı", "Gelir", "Gider", "Fark"}));
  EXPECT_EQ(show_rows(view.tables[0]), (std::vector<Cells>{{"Pazar", "=100000", "=15000", "=85000"},
                                                            {"Pazar", "=40000", "=0", "=40000"},
                                                            {"Site", "=70000", "=5000", "=65000"}}));
  const ReportTable& costs = view.tables[1];
  EXPECT_EQ(costs.title, "Komisyon, kargo, reklam ve diğer giderler");
  EXPECT_EQ(labels_of(costs.columns), (Cells{"Satış kanalı", "Kargo", "Komisyon", "Toplam"}));
  EXPECT_EQ(show_rows(costs), (std::vector<Cells>{{"Pazar", "=3000", "=12000", "=15000"},
                                                   {"Pazar", "∅", "∅", "=0"},
                                                   {"Site", "=5000", "∅", "=5000"}}));
  EXPECT_EQ(show_total(costs), (Cells{"Toplam", "=8000", "=12000", "=20000"}));
  EXPECT_EQ(costs.row_count, 3u);
}

}  // namespace
}  // namespace ov
