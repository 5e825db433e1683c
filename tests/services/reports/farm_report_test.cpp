// The farm report: fields with their productions, the harvest and yield
// cells, the season comparison in table and chart order, costs written on a
// field, and an empty book.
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

constexpr std::string_view kProductionNote =
    "Boş hücre \"hesaplanamıyor\" demektir: alan, hayvan sayısı ya da üretim miktarı girilmemiştir. Eksik veriden "
    "tahmin üretilmez.";

class FarmReport : public testing::WorkReportTest {};

TEST_F(FarmReport, AnEmptyBookGivesZeroFiguresNoChartAndThreeEmptyTables) {
  const ReportView view = build(report_request("farm")).value();
  EXPECT_EQ(view.title, "Tarla ve üretim raporu");
  EXPECT_EQ(view.period, "Tüm zamanlar");
  EXPECT_EQ(show_stats(view.stats),
            (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense", "Gelir-gider farkı =0 -"}));
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 3u);
  for (const ReportTable& table : view.tables) {
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.row_count, 0u);
    EXPECT_TRUE(table.note);
  }
  EXPECT_FALSE(view.tables[0].total);
  EXPECT_FALSE(view.tables[1].total);
  EXPECT_EQ(show_total(view.tables[2]), (Cells{"Toplam", "=0", "=0", "=0"}));
  EXPECT_EQ(view.tables[1].note, kProductionNote);
  EXPECT_EQ(view.notes, (std::vector<std::string>{
                            "Satılmamış ürün gelir sayılmaz; gelir yalnız kaydedilen satışlardır. Birim maliyet, "
                            "üretimin tamamına göre hesaplanır ve başabaş satış fiyatına eşittir."}));
}

TEST_F(FarmReport, FieldsProductionsAndSeasonsOverThePeriod) {
  const std::int64_t owned = activity("FIELD", "Tarla A", [](auto& in) {
    in.measure = "10";
    in.ownership = "OWNED";
  });
  const std::int64_t bare = activity("FIELD", "Tarla B");
  const std::int64_t rented = activity("FIELD", "Tarla C", [](auto& in) { in.ownership = "RENTED"; });
  const std::int64_t wheat = activity("SEASON", "Buğday", [&](auto& in) {
    in.parent_id = owned;
    in.season = "2024";
    in.measure = "10";
    in.output = "12.500";
    in.output_unit = "kg";
    in.output_date = testing::date_of("2024-07-01");
  });
  const std::int64_t barley = activity("SEASON", "Arpa", [](auto& in) {
    in.season = "2023";
    in.output = "300";
    in.output_date = testing::date_of("2024-06-01");
  });
  const std::int64_t corn = activity("SEASON", "Mısır", [&](auto& in) {
    in.parent_id = rented;
    in.season = "   ";
  });
  spend(owned, "2024-02-01", 100000);  // land rent written on the field itself
  spend(wheat, "2024-03-01", 500000);
  earn(wheat, "2024-08-01", 800000);
  spend(barley, "2024-03-05", 200000);
  earn(barley, "2024-07-05", 150000);
  spend(corn, "2024-04-01", 30000);
  spend(wheat, "2025-01-10", 999900);  // after the period
  (void)bare;

  const ReportView view = build(report_request("farm", "2024-01-01", "2024-12-31")).value();
  EXPECT_EQ(view.period, "01.01.2024 – 31.12.2024");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =950000 income", "Toplam gider =830000 expense",
                                           "Gelir-gider farkı =120000 -"}));

  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Bars);
  EXPECT_EQ(chart.title, "Sezonlara göre gelir ve maliyet");
  EXPECT_EQ(chart.labels, (Cells{"2024", "2023"}));
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[0], (ReportSeries{"Gelir", Tone::Income, {800000, 150000}}));
  EXPECT_EQ(chart.series[1], (ReportSeries{"Maliyet", Tone::Expense, {500000, 200000}}));

  ASSERT_EQ(view.tables.size(), 3u);
  const ReportTable& fields = view.tables[0];
  EXPECT_EQ(fields.title, "Tarla bazlı");
  EXPECT_EQ(labels_of(fields.columns), (Cells{"Tarla", "Alan (dekar)", "Mülkiyet", "Gelir", "Gider", "Fark",
                                              "Dekar başına maliyet"}));
  EXPECT_EQ(show_rows(fields),
            (std::vector<Cells>{{"Tarla A", "#10", "Kendi mülkü", "=800000", "=600000", "=200000", "=60000"},
                                {"Tarla B", "∅", "", "=0", "=0", "=0", "∅"},
                                {"Tarla C", "∅", "Kiralık", "=0", "=30000", "=-30000", "∅"}}));
  EXPECT_EQ(fields.row_count, 3u);
  EXPECT_EQ(fields.note,
            "Tarlanın tutarları, doğrudan tarlaya yazılan kayıtlar ile o tarladaki üretimlerin toplamıdır.");

  const ReportTable& products = view.tables[1];
  EXPECT_EQ(products.title, "Ürün maliyeti, hasat ve verim");
  EXPECT_EQ(labels_of(products.columns),
            (Cells{"Ürün", "Sezon", "Tarla", "Ekilen alan (dekar)", "Hasat", "Gelir", "Gider", "Fark",
                   "Dekar başına maliyet", "Dekar başına verim", "Birim maliyet (başabaş fiyat)"}));
  EXPECT_EQ(show_rows(products),
            (std::vector<Cells>{
                {"Buğday", "2024", "Tarla A", "#10", "#12.500 kg", "=800000", "=500000", "=300000", "=50000",
                 "#1.250 kg", "=40"},
                {"Arpa", "2023", "∅", "∅", "#300", "=150000", "=200000", "=-50000", "∅", "∅", "=667"},
                {"Mısır", "∅", "Tarla C", "∅", "∅", "=0", "=30000", "=-30000", "∅", "∅", "∅"}}));
  EXPECT_FALSE(products.total);

  const ReportTable& seasons = view.tables[2];
  EXPECT_EQ(seasons.title, "Üretim sezonu karşılaştırması");
  EXPECT_EQ(labels_of(seasons.columns), (Cells{"Sezon", "Gelir", "Maliyet", "Fark"}));
  // The blank season and the rent on the field stay out of the comparison.
  EXPECT_EQ(show_rows(seasons), (std::vector<Cells>{{"2023", "=150000", "=200000", "=-50000"},
                                                     {"2024", "=800000", "=500000", "=300000"}}));
  EXPECT_EQ(show_total(seasons), (Cells{"Toplam", "=950000", "=700000", "=250000"}));
  EXPECT_EQ(seasons.row_count, 2u);
}

}  // namespace
}  // namespace ov
