// The shared work report tables: the headline figures, the choice of
// activities by kind, the result table, the category spread and its column
// order, sub-activities counted in both tables, and the overflow guards.
#include <gtest/gtest.h>

#include <limits>

#include "services/planning/activity_list.h"
#include "services/reports/work_tables.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;
using testing::show_stats;
using testing::show_total;

class WorkTables : public testing::WorkReportTest {
 protected:
  ActivityList list(std::string_view family, const ReportRequest& request) {
    return load_activity_list(db(), book_.id, family, ActivityPeriod{request.from, request.to}).value();
  }
};

TEST_F(WorkTables, AnEmptySelectionGivesZeroFiguresAndBareTables) {
  const ReportRequest request = report_request("channels");
  const ActivityList activities = list("GENERAL", request);
  const ActivitySelection none = select_activities_by_kind(activities, {"CHANNEL"});
  EXPECT_TRUE(none.empty());

  EXPECT_EQ(show_stats(selection_total_stats(none).value()),
            (Cells{"Toplam gelir =0 income", "Toplam gider =0 expense", "Gelir-gider farkı =0 -"}));
  const ReportTable results = activity_result_table("Başlık", "Kanal", none).value();
  EXPECT_EQ(results.title, "Başlık");
  EXPECT_EQ(labels_of(results.columns), (Cells{"Kanal", "Gelir", "Gider", "Fark"}));
  EXPECT_TRUE(results.rows.empty());
  EXPECT_EQ(results.row_count, 0u);
  EXPECT_EQ(show_total(results), (Cells{"Toplam", "=0", "=0", "=0"}));
  EXPECT_FALSE(results.note);

  const ReportTable spread =
      activity_category_table(context(request), "Dağılım", "Kanal", none, CategorySide::Expense).value();
  EXPECT_EQ(labels_of(spread.columns), (Cells{"Kanal", "Toplam"}));
  EXPECT_TRUE(spread.rows.empty());
  EXPECT_EQ(show_total(spread), (Cells{"Toplam", "=0"}));
}

TEST_F(WorkTables, SelectsByExactKindInListOrderAndLabelsWithTheTrimmedSeason) {
  const std::int64_t job = activity("JOB", "Boya işi", [](auto& in) { in.season = "  2025 "; });
  activity("CHANNEL", "Pazar");
  const std::int64_t project = activity("PROJECT", "Şube", [](auto& in) { in.season = "   "; });
  const std::int64_t other = activity("OTHER", "Depo");
  archive(job);
  const ActivityList activities = list("GENERAL", report_request("x"));
  const ActivitySelection picked = select_activities_by_kind(activities, {"JOB", "PROJECT", "OTHER", "job"});
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0].get().id, project);
  EXPECT_EQ(picked[1].get().id, other);
  EXPECT_EQ(picked[2].get().id, job);  // archived ones come last in the list
  EXPECT_EQ(work_activity_label(picked[0]), "Şube");
  EXPECT_EQ(work_activity_label(picked[2]), "Boya işi 2025");
}

TEST_F(WorkTables, SpreadsEachActivitysOwnLinesOverItsCategoriesInByteOrder) {
  const AccountRef kargo = category(false, "Kargo");
  const AccountRef komisyon = category(false, "Komisyon");
  const AccountRef reklam = category(false, "Reklam");
  const AccountRef cicek = category(false, "Çiçek");
  const AccountRef sales = category(true, "Satış");
  const std::int64_t parent_a = category(false, "Pazaryeri").id;
  const std::int64_t parent_b = category(false, "Mağaza").id;
  const AccountRef kargo_a = category(false, "Paket", parent_a);
  const AccountRef kargo_b = category(false, "Paket", parent_b);
  const AccountRef other_only = category(false, "Arsa");

  const std::int64_t a = activity("CHANNEL", "A");
  const std::int64_t b = activity("CHANNEL", "B");
  const std::int64_t c = activity("PROJECT", "C");
  spend(a, "2025-03-01", 10000, kargo);
  spend(a, "2025-03-02", 5000, komisyon);
  spend(a, "2025-03-03", 3000, reklam);
  refund(a, "2025-03-04", 5000, reklam);  // more back than spent: a negative cell
  spend(a, "2025-03-05", 1000, kargo_a);
  earn(a, "2025-03-06", 90000, sales);     // the other side
  spend(a, "2025-07-01", 77700, kargo);   // after the period
  spend(b, "2025-03-01", 4000, komisyon);
  refund(b, "2025-03-02", 4000, komisyon);  // nets to zero: no cell, no column from it
  spend(b, "2025-03-03", 7000, cicek);
  spend(b, "2025-03-04", 2500, kargo_b);  // same name as A's sub-category: one column
  spend(c, "2025-03-01", 1234, other_only);  // not selected: no column
  spend(std::nullopt, "2025-03-01", 999, kargo);  // no activity

  const ReportRequest request = report_request("channels", "2025-01-01", "2025-06-30");
  const ActivityList activities = list("GENERAL", request);
  const ActivitySelection channels = select_activities_by_kind(activities, {"CHANNEL"});
  const ReportTable spread =
      activity_category_table(context(request), "Giderler", "Kanal", channels, CategorySide::Expense).value();
  EXPECT_EQ(spread.title, "Giderler");
  EXPECT_EQ(labels_of(spread.columns),
            (Cells{"Kanal", "Kargo", "Komisyon", "Paket", "Reklam", "Çiçek", "Toplam"}));
  EXPECT_EQ(show_rows(spread), (std::vector<Cells>{{"A", "=10000", "=5000", "=1000", "=-2000", "∅", "=14000"},
                                                    {"B", "∅", "∅", "=2500", "∅", "=7000", "=9500"}}));
  EXPECT_EQ(show_total(spread), (Cells{"Toplam", "=10000", "=5000", "=3500", "=-2000", "=7000", "=23500"}));
  EXPECT_EQ(spread.row_count, 2u);

  const ReportTable income =
      activity_category_table(context(request), "Gelirler", "Kanal", channels, CategorySide::Income).value();
  EXPECT_EQ(labels_of(income.columns), (Cells{"Kanal", "Satış", "Toplam"}));
  EXPECT_EQ(show_rows(income), (std::vector<Cells>{{"A", "=90000", "=90000"}, {"B", "∅", "=0"}}));
}

TEST_F(WorkTables, ASubActivityCountsInItsParentsResultRowButNotInItsCategoryRow) {
  const std::int64_t field = activity("FIELD", "Tarla A");
  const std::int64_t wheat = activity("SEASON", "Buğday", [&](auto& in) {
    in.parent_id = field;
    in.season = "2025";
  });
  spend(field, "2025-02-01", 1000);
  spend(wheat, "2025-02-02", 4000);
  earn(wheat, "2025-02-03", 9000);

  const ReportRequest request = report_request("farm");
  const ActivityList activities = list("FARM", request);
  const ActivitySelection both = select_activities_by_kind(activities, {"FIELD", "SEASON"});
  const ReportTable results = activity_result_table("Sonuç", "Faaliyet", both).value();
  EXPECT_EQ(show_rows(results), (std::vector<Cells>{{"Tarla A", "=9000", "=5000", "=4000"},
                                                     {"Buğday 2025", "=9000", "=4000", "=5000"}}));
  EXPECT_EQ(show_total(results), (Cells{"Toplam", "=18000", "=9000", "=9000"}));
  EXPECT_EQ(show_stats(selection_total_stats(both).value()),
            (Cells{"Toplam gelir =18000 income", "Toplam gider =9000 expense", "Gelir-gider farkı =9000 -"}));
  EXPECT_EQ(show_stats(activity_total_stats(activities)),
            (Cells{"Toplam gelir =9000 income", "Toplam gider =5000 expense", "Gelir-gider farkı =4000 -"}));

  const ReportTable spread =
      activity_category_table(context(request), "Dağılım", "Faaliyet", both, CategorySide::Expense).value();
  EXPECT_EQ(show_rows(spread),
            (std::vector<Cells>{{"Tarla A", "=1000", "=1000"}, {"Buğday 2025", "=4000", "=4000"}}));
}

TEST_F(WorkTables, SumsBeyondSixtyFourBitsAreAmountOverflow) {
  constexpr Amount kHalf = std::numeric_limits<Amount>::max() / 2 + 1;
  struct Case {
    std::string label;
    Amount income;
    Amount expense;
  };
  for (const Case& c : std::vector<Case>{{"income", kHalf, 0}, {"expense", 0, kHalf}}) {
    SCOPED_TRACE(c.label);
    ActivityList activities;
    for (std::int64_t id : {1, 2}) {
      ActivityView view;
      view.id = id;
      view.kind = "OTHER";
      view.name = "F" + std::to_string(id);
      view.income = c.income;
      view.expense = c.expense;
      activities.activities.push_back(view);
    }
    const ActivitySelection both = select_activities_by_kind(activities, {"OTHER"});
    EXPECT_EQ(testing::code_of(selection_total_stats(both)), "amount_overflow");
    EXPECT_EQ(testing::code_of(activity_result_table("T", "F", both)), "amount_overflow");
  }
  // The difference of two sums in range can itself leave 64 bits.
  ActivityList wide;
  ActivityView view;
  view.kind = "OTHER";
  view.income = std::numeric_limits<Amount>::max();
  view.expense = -1;
  wide.activities.push_back(view);
  const ActivitySelection one = select_activities_by_kind(wide, {"OTHER"});
  EXPECT_EQ(testing::code_of(selection_total_stats(one)), "amount_overflow");
}

TEST_F(WorkTables, PartyRowsAndTheTableNote) {
  const std::vector<PartyBalance> parties = {{1, "Ali", 50000, 20000}, {2, "Veli", 0, 7000}};
  std::vector<testing::Cells> rows;
  const std::vector<ReportRow> built = party_balance_rows(parties).value();
  for (const ReportRow& row : built) rows.push_back(testing::show(row));
  EXPECT_EQ(rows, (std::vector<Cells>{{"Ali", "=50000", "=20000", "=30000"}, {"Veli", "=0", "=7000", "=-7000"}}));
  EXPECT_EQ(testing::code_of(party_balance_rows({{1, "X", std::numeric_limits<Amount>::min(), 1}})),
            "amount_overflow");

  ReportTable table;
  table.note = "eski";
  EXPECT_EQ(set_table_note(table, "yeni").note, "yeni");
}

}  // namespace
}  // namespace ov
