// The jobs report: customer, agreed amount, open receivable and what is
// left to record per job, the income spread over categories, and no jobs.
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

class JobsReport : public testing::WorkReportTest {};

TEST_F(JobsReport, NoJobsGiveFourZeroFiguresAndBareTables) {
  activity("CHANNEL", "Pazar");
  const ReportView view = build(report_request("jobs")).value();
  EXPECT_EQ(view.title, "İş ve müşteri raporu");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense",
                                           "Gelir-gider farkı =0 -", "Bekleyen tahsilat =0 -"}));
  ASSERT_EQ(view.tables.size(), 2u);
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(show_total(view.tables[0]), (Cells{"Toplam", "∅", "∅", "=0", "=0", "=0", "=0", "=0"}));
  EXPECT_EQ(labels_of(view.tables[1].columns), (Cells{"İş", "Toplam"}));
  EXPECT_EQ(view.notes.size(), 1u);
}

TEST_F(JobsReport, EachJobWithItsCustomerAgreedAmountAndOpenFigures) {
  const AccountRef advances = category(true, "Avans");
  const AccountRef owed = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const std::int64_t customer = party("Ahmet Usta");
  const std::int64_t kitchen = activity("JOB", "Mutfak", [&](auto& in) {
    in.party_id = customer;
    in.agreed = "10.000,00";
  });
  const std::int64_t roof = activity("JOB", "Çatı");
  const std::int64_t paint = activity("JOB", "Boya", [](auto& in) { in.agreed = "1.000,00"; });
  activity("PROJECT", "Şube");

  earn(kitchen, "2025-02-01", 250000, advances);  // an advance: income on its own day
  earn(kitchen, "2025-03-01", 150000);
  spend(kitchen, "2025-03-02", 100000);
  // Sold on credit in an earlier year, partly collected since: still open today.
  const std::int64_t sale = testing::post_credit_debt(db(), book_, owed, true, customer, "2024-11-01", 300000, kitchen);
  testing::settle_debt(db(), book_, owed, true, customer, sale, "2025-03-15", 100000);
  earn(roof, "2025-04-01", 50000);
  earn(paint, "2025-04-02", 150000);  // more than agreed

  const ReportView view = build(report_request("jobs", "2025-01-01", "2025-06-30")).value();
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =600000 income", "Toplam gider =100000 expense",
                                           "Gelir-gider farkı =500000 -", "Bekleyen tahsilat =200000 -"}));
  const ReportTable& jobs = view.tables.at(0);
  EXPECT_EQ(jobs.title, "İş ve müşteri bazlı gelir-gider");
  EXPECT_EQ(labels_of(jobs.columns), (Cells{"İş", "Müşteri", "Anlaşılan tutar", "Gelir", "Gider", "Fark",
                                            "Bekleyen tahsilat", "Henüz kaydedilmemiş kalan"}));
  EXPECT_EQ(show_rows(jobs),
            (std::vector<Cells>{
                {"Mutfak", "Ahmet Usta", "=1000000", "=400000", "=100000", "=300000", "=200000", "=600000"},
                {"Çatı", "∅", "∅", "=50000", "=0", "=50000", "=0", "∅"},
                {"Boya", "∅", "=100000", "=150000", "=0", "=150000", "=0", "=0"}}));
  EXPECT_EQ(show_total(jobs), (Cells{"Toplam", "∅", "∅", "=600000", "=100000", "=500000", "=200000", "=600000"}));
  EXPECT_EQ(jobs.row_count, 3u);

  const ReportTable& income = view.tables.at(1);
  EXPECT_EQ(income.title, "Alınan avanslar ve diğer gelirler");
  EXPECT_EQ(labels_of(income.columns), (Cells{"İş", "Avans", "Maaş", "Toplam"}));
  // The collection in March adds nothing: the sale was income in 2024.
  EXPECT_EQ(show_rows(income), (std::vector<Cells>{{"Mutfak", "=250000", "=150000", "=400000"},
                                                    {"Çatı", "∅", "=50000", "=50000"},
                                                    {"Boya", "∅", "=150000", "=150000"}}));
  EXPECT_EQ(income.note,
            "Her sütun bir gelir kategorisidir. Avans, alındığı gün gelirdir ve bir kez sayılır; tahsilat ikinci kez "
            "gelir yazmaz.");
}

}  // namespace
}  // namespace ov
