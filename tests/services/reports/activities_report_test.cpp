// The activities report: one row per activity with the kind words, the
// production marked under its field, the records without an activity, and
// a grand total that counts every line once.
#include <gtest/gtest.h>

#include "storage/repo/entries.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;
using testing::show_stats;
using testing::show_total;

class ActivitiesReport : public testing::WorkReportTest {};

TEST_F(ActivitiesReport, ABookWithoutActivitiesHasOnlyTheUnassignedRow) {
  earn(std::nullopt, "2025-02-01", 40000);
  spend(std::nullopt, "2025-02-02", 15000);
  const ReportView view = build(report_request("activities")).value();
  EXPECT_EQ(view.title, "Faaliyet bazlı gelir-gider");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Faaliyetlere bağlı gelir =0 income", "Faaliyetlere bağlı gider =0 expense",
                                           "Faaliyetlerin farkı =0 -"}));
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(show_rows(table),
            (std::vector<Cells>{{"Faaliyete bağlı olmayan kayıtlar", "∅", "=40000", "=15000", "=25000"}}));
  EXPECT_EQ(table.row_count, 1u);
  EXPECT_EQ(show_total(table), (Cells{"Genel toplam", "∅", "=40000", "=15000", "=25000"}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Stok ve gerçek ürün maliyeti izlenmediği için gelir-gider farkı "
                                                  "kesin ticari net kâr değildir."}));
}

TEST_F(ActivitiesReport, EveryActivityWithItsKindAndTheGrandTotalCountingEachLineOnce) {
  const std::int64_t field = activity("FIELD", "Tarla A");
  const std::int64_t wheat = activity("SEASON", "Buğday", [&](auto& in) {
    in.parent_id = field;
    in.season = "2025";
  });
  const std::int64_t herd = activity("HERD", "Sürü", [](auto& in) { in.season = "   "; });
  const std::int64_t project = activity("PROJECT", "Proje");
  const std::int64_t other = activity("OTHER", "Diğer");
  const std::int64_t job = activity("JOB", "İş 1");
  const std::int64_t channel = activity("CHANNEL", "Pazar");
  archive(herd);
  spend(field, "2025-03-01", 10000);
  spend(wheat, "2025-03-02", 40000);
  earn(wheat, "2025-03-03", 90000);
  spend(herd, "2025-03-04", 5000);
  earn(project, "2025-03-05", 20000);
  spend(other, "2025-03-06", 1000);
  earn(job, "2025-03-07", 3000);
  spend(channel, "2025-03-08", 700);
  earn(std::nullopt, "2025-03-09", 100000);
  spend(std::nullopt, "2025-03-10", 30000);
  // Counted nowhere: outside the period, voided, or on no income or expense account.
  spend(project, "2025-04-01", 99999);
  spend(std::nullopt, "2024-12-31", 88888);
  const std::int64_t voided = earn(project, "2025-03-11", 77777);
  ASSERT_TRUE(mark_entry_void(db(), book_.id, voided, "yanlış").has_value());
  testing::post_test_entry(db(), book_.id,
                  testing::draft_of(EntryKind::Transfer, "2025-03-12",
                                    {testing::tagged_line(book_.bank, 5000, project),
                                     testing::tagged_line(book_.cash, -5000, project)}));

  const ReportView view = build(report_request("activities", "2025-01-01", "2025-03-31")).value();
  EXPECT_EQ(view.period, "01.01.2025 – 31.03.2025");
  EXPECT_EQ(show_stats(view.stats), (Cells{"Faaliyetlere bağlı gelir =113000 income",
                                           "Faaliyetlere bağlı gider =56700 expense", "Faaliyetlerin farkı =56300 -"}));
  const ReportTable& table = view.tables.at(0);
  EXPECT_EQ(table.title, "Faaliyetler");
  EXPECT_EQ(labels_of(table.columns), (Cells{"Faaliyet", "Tür", "Gelir", "Gider", "Fark"}));
  EXPECT_EQ(show_rows(table),
            (std::vector<Cells>{{"Tarla A", "Tarla", "=90000", "=50000", "=40000"},
                                {"   ↳ Buğday 2025", "Üretim", "=90000", "=40000", "=50000"},
                                {"Proje", "Faaliyet", "=20000", "=0", "=20000"},
                                {"Diğer", "Faaliyet", "=0", "=1000", "=-1000"},
                                {"İş 1", "İş", "=3000", "=0", "=3000"},
                                {"Pazar", "Satış kanalı", "=0", "=700", "=-700"},
                                {"Sürü", "Hayvan grubu", "=0", "=5000", "=-5000"},
                                {"Faaliyete bağlı olmayan kayıtlar", "∅", "=100000", "=30000", "=70000"}}));
  EXPECT_EQ(table.row_count, 8u);
  EXPECT_EQ(show_total(table), (Cells{"Genel toplam", "∅", "=213000", "=86700", "=126300"}));
  EXPECT_EQ(table.note,
            "Tarla satırı, o tarladaki üretimleri de içerir; genel toplamda her kayıt bir kez sayılır. Genel toplam, "
            "Gelir-gider özeti raporuyla aynıdır.");
}

}  // namespace
}  // namespace ov
