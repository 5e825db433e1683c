// The branches report: branches and other activities with their expense
// spread, the party balances of today whatever the period, and a book
// whose activities are all of other kinds.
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

constexpr std::string_view kNoStock =
    "Stok ve gerçek ürün maliyeti izlenmediği için gelir-gider farkı kesin ticari net kâr değildir.";

class BranchesReport : public testing::WorkReportTest {
 protected:
  AccountRef receivables() {
    return testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  }
  AccountRef payables() { return testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar"); }
};

TEST_F(BranchesReport, BranchesTheirExpenseSpreadAndTodaysPartyBalances) {
  const AccountRef rent = category(false, "Kira");
  const AccountRef wages = category(false, "Maaşlar");
  const std::int64_t centre = activity("PROJECT", "Merkez Şube");
  const std::int64_t store = activity("OTHER", "Depo");
  const std::int64_t job = activity("JOB", "Tadilat");
  archive(centre);
  earn(centre, "2025-03-01", 500000);
  spend(centre, "2025-03-02", 120000, rent);
  spend(centre, "2025-03-03", 80000, wages);
  spend(store, "2025-03-04", 30000, rent);
  spend(job, "2025-03-05", 9900, rent);         // a job: not a branch
  spend(store, "2024-12-31", 45600, rent);      // before the period

  const AccountRef owed_to_us = receivables();
  const AccountRef we_owe = payables();
  const std::int64_t ali = party("Ali");
  const std::int64_t veli = party("Veli");
  const std::int64_t ayse = party("Ayşe");
  testing::post_credit_debt(db(), book_, owed_to_us, true, ali, "2025-09-01", 100000, std::nullopt);  // after the period
  testing::post_credit_debt(db(), book_, owed_to_us, true, veli, "2025-02-01", 50000, std::nullopt);
  testing::post_credit_debt(db(), book_, we_owe, false, veli, "2025-02-02", 50000, std::nullopt);  // evens out
  testing::post_credit_debt(db(), book_, we_owe, false, ayse, "2020-01-01", 30000, std::nullopt);  // long before

  const ReportView view = build(report_request("branches", "2025-01-01", "2025-06-30", "2025-10-05")).value();
  EXPECT_EQ(view.title, "Şube ve faaliyet raporu");
  EXPECT_EQ(view.period, "01.01.2025 – 30.06.2025");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Toplam gelir =500000 income", "Toplam gider =230000 expense",
                                           "Gelir-gider farkı =270000 -"}));
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 3u);

  const ReportTable& results = view.tables[0];
  EXPECT_EQ(results.title, "Şube ve faaliyet bazlı gelir-gider");
  EXPECT_EQ(labels_of(results.columns), (Cells{"Şube ya da faaliyet", "Gelir", "Gider", "Fark"}));
  EXPECT_EQ(show_rows(results), (std::vector<Cells>{{"Depo", "=0", "=30000", "=-30000"},
                                                     {"Merkez Şube", "=500000", "=200000", "=300000"}}));
  EXPECT_EQ(show_total(results), (Cells{"Toplam", "=500000", "=230000", "=270000"}));

  const ReportTable& spread = view.tables[1];
  EXPECT_EQ(spread.title, "Giderlerin kategorilere dağılımı");
  EXPECT_EQ(labels_of(spread.columns), (Cells{"Şube ya da faaliyet", "Kira", "Maaşlar", "Toplam"}));
  EXPECT_EQ(show_rows(spread), (std::vector<Cells>{{"Depo", "=30000", "∅", "=30000"},
                                                    {"Merkez Şube", "=120000", "=80000", "=200000"}}));
  EXPECT_EQ(show_total(spread), (Cells{"Toplam", "=150000", "=80000", "=230000"}));

  const ReportTable& parties = view.tables[2];
  EXPECT_EQ(parties.title, "Müşteri ve tedarikçi hesapları (05.10.2025)");
  EXPECT_EQ(labels_of(parties.columns), (Cells{"Kişi ya da firma", "Bizim alacağımız", "Bizim borcumuz", "Net"}));
  EXPECT_EQ(show_rows(parties),
            (std::vector<Cells>{{"Ali", "=100000", "=0", "=100000"}, {"Ayşe", "=0", "=30000", "=-30000"}}));
  EXPECT_EQ(show_total(parties), (Cells{"Toplam", "=100000", "=30000", "=70000"}));
  EXPECT_EQ(parties.row_count, 2u);
  EXPECT_EQ(parties.note, "Bu tablo dönemden bağımsızdır: bugünkü açık alacak ve borçları gösterir.");
  EXPECT_EQ(view.notes, (std::vector<std::string>{std::string(kNoStock)}));
}

TEST_F(BranchesReport, OnlyJobsAndChannelsLeaveTheBranchTablesEmptyButNotThePartyTable) {
  const std::int64_t job = activity("JOB", "Tadilat");
  const std::int64_t channel = activity("CHANNEL", "Pazar");
  spend(job, "2025-03-05", 9900);
  earn(channel, "2025-03-06", 1000);
  testing::post_credit_debt(db(), book_, receivables(), true, party("Ali"), "2025-02-01", 2500, job);

  const ReportView view = build(report_request("branches")).value();
  EXPECT_EQ(show_stats(view.stats),
            (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense", "Gelir-gider farkı =0 -"}));
  EXPECT_TRUE(view.tables[0].rows.empty());
  EXPECT_EQ(show_total(view.tables[0]), (Cells{"Toplam", "=0", "=0", "=0"}));
  EXPECT_EQ(labels_of(view.tables[1].columns), (Cells{"Şube ya da faaliyet", "Toplam"}));
  EXPECT_EQ(show_total(view.tables[1]), (Cells{"Toplam", "=0"}));
  EXPECT_EQ(show_rows(view.tables[2]), (std::vector<Cells>{{"Ali", "=2500", "=0", "=2500"}}));
  EXPECT_EQ(view.tables[2].title, "Müşteri ve tedarikçi hesapları (30.06.2025)");
}

}  // namespace
}  // namespace ov
