// The livestock report: herd rows with size, production and unit costs,
// the cells that stay empty without a size or a production, and the totals.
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

class LivestockReport : public testing::WorkReportTest {};

TEST_F(LivestockReport, AnEmptyBookGivesZeroFiguresAndAnEmptyTable) {
  const ReportView view = build(report_request("livestock", "2025-01-01")).value();
  EXPECT_EQ(view.title, "Hayvancılık raporu");
  EXPECT_EQ(view.period, "01.01.2025 tarihinden itibaren");
  EXPECT_EQ(show_stats(view.stats),
            (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense", "Gelir-gider farkı =0 -"}));
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 1u);
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(view.tables[0].row_count, 0u);
  EXPECT_EQ(show_total(view.tables[0]), (Cells{"Toplam", "∅", "∅", "=0", "=0", "=0", "∅", "∅", "∅"}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Hayvan alışı giderdir; hayvanların bugünkü değeri bu raporda yer "
                                                  "almaz. Gelir-gider farkı kesin net kâr değildir."}));
}

TEST_F(LivestockReport, HerdsWithTheirSizeProductionAndUnitCosts) {
  const std::int64_t dairy = activity("HERD", "Süt İnekleri", [](auto& in) {
    in.measure = "20";
    in.season = "2025";  // never added to a herd's name here
    in.output_unit = "lt";
  });
  const std::int64_t beef = activity("HERD", "Besi");
  const std::int64_t sheep = activity("HERD", "Koyun", [](auto& in) { in.measure = "5"; });
  const std::int64_t old = activity("HERD", "Eski Sürü");
  archive(old);
  const std::int64_t field = activity("FIELD", "Mera");
  output(dairy, "2025-03-01", "3.000");
  output(dairy, "2024-12-31", "9.999");  // before the period
  output(beef, "2025-03-02", "500");
  earn(dairy, "2025-03-10", 6000000);
  spend(dairy, "2025-03-11", 4000000);
  spend(beef, "2025-03-12", 1000000);
  spend(sheep, "2025-03-13", 50000);
  spend(old, "2025-03-14", 700);
  spend(field, "2025-03-15", 123400);  // not a herd: listed nowhere

  const ReportView view = build(report_request("livestock", "2025-01-01", "2025-06-30")).value();
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =6000000 income", "Toplam gider =5050700 expense",
                                           "Gelir-gider farkı =949300 -"}));
  const ReportTable& table = view.tables.at(0);
  EXPECT_EQ(table.title, "Hayvan grubu bazlı gelir, gider, üretim ve birim maliyet");
  EXPECT_EQ(labels_of(table.columns),
            (Cells{"Hayvan grubu", "Hayvan sayısı", "Üretim", "Gelir", "Gider", "Fark", "Hayvan başına maliyet",
                   "Hayvan başına üretim", "Birim maliyet"}));
  EXPECT_EQ(show_rows(table),
            (std::vector<Cells>{
                {"Süt İnekleri", "#20", "#3.000 lt", "=6000000", "=4000000", "=2000000", "=200000", "#150 lt", "=1333"},
                {"Besi", "∅", "#500", "=0", "=1000000", "=-1000000", "∅", "∅", "=2000"},
                {"Koyun", "#5", "∅", "=0", "=50000", "=-50000", "=10000", "∅", "∅"},
                {"Eski Sürü", "∅", "∅", "=0", "=700", "=-700", "∅", "∅", "∅"}}));
  EXPECT_EQ(table.row_count, 4u);
  EXPECT_EQ(show_total(table), (Cells{"Toplam", "∅", "∅", "=6000000", "=5050700", "=949300", "∅", "∅", "∅"}));
  EXPECT_EQ(table.note,
            "Boş hücre \"hesaplanamıyor\" demektir: alan, hayvan sayısı ya da üretim miktarı girilmemiştir. Eksik "
            "veriden tahmin üretilmez.");
}

}  // namespace
}  // namespace ov
