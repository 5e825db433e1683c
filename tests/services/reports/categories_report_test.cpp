// The categories report: expense by top-level category and sub-category with
// truncated shares, refunds, ties and an empty period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/reports/report_cell_checks.h"

namespace ov {
namespace {

using testing::blank;
using testing::money;
using testing::number;
using testing::percent;
using testing::report_request;
using testing::stat_cells;
using testing::text;
using testing::view_or_throw;

class CategoriesReportTest : public testing::ReportBookTest {
 protected:
  AccountRef category(std::string_view name, std::optional<std::int64_t> parent = std::nullopt) {
    return testing::insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, name, "TRY", false, parent);
  }
  void spend(const AccountRef& on, Amount amount, std::string_view date = "2025-03-10") {
    post(EntryKind::Expense, date, on, book_.cash, amount);
  }
  void refund(const AccountRef& on, Amount amount) {
    post(EntryKind::Refund, "2025-03-11", book_.cash, on, amount);
  }
  ReportView report() { return view_or_throw(build(report_request("categories", "2025-03-01", "2025-03-31"))); }
};

TEST_F(CategoriesReportTest, AnEmptyPeriodGivesZerosAnEmptyTableAndTheNote) {
  income("2025-03-05", 50'000);  // income never shows here
  const ReportView view = report();
  EXPECT_EQ(view.title, "Kategori bazlı harcamalar");
  EXPECT_EQ(stat_cells(view), (std::vector<std::pair<std::string, ReportCell>>{{"Toplam gider", money(0)},
                                                                               {"Kategori sayısı", number("0")}}));
  EXPECT_EQ(view.stats[0].tone, Tone::Expense);
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Kategori ve alt kategoriler");
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.total, (ReportRow{text("Toplam"), blank(), money(0), blank()}));
  EXPECT_EQ(table.row_count, 0u);
  EXPECT_EQ(table.note, "Üst kategorinin tutarı alt kategorilerini de içerir.");
  EXPECT_EQ(view.notes, std::vector<std::string>{std::string(kAccrualNote)});
}

TEST_F(CategoriesReportTest, MoneyOnTheTopLevelItselfStandsBeforeItsSubCategories) {
  const AccountRef fruit = category("Meyve", book_.expense.id);
  const AccountRef greens = category("Sebze", book_.expense.id);
  spend(book_.expense, 30'000);
  spend(fruit, 10'000);
  spend(greens, 5'000);
  spend(book_.expense, 1, "2025-04-01");  // after the period

  const ReportView view = report();
  EXPECT_EQ(view.tables[0].rows, (std::vector<ReportRow>{{text("Market"), blank(), money(45'000), percent(1'000)},
                                                         {blank(), text("(alt kategorisiz)"), money(30'000), percent(666)},
                                                         {blank(), text("Meyve"), money(10'000), percent(222)},
                                                         {blank(), text("Sebze"), money(5'000), percent(111)}}));
  EXPECT_EQ(view.tables[0].row_count, 4u);
  EXPECT_EQ(view.tables[0].total, (ReportRow{text("Toplam"), blank(), money(45'000), blank()}));
  EXPECT_EQ(view.stats[1].value, number("1"));
  ASSERT_EQ(view.charts.size(), 1u);
  EXPECT_EQ(view.charts[0].labels, std::vector<std::string>{"Market"});
}

TEST_F(CategoriesReportTest, GroupsWithoutChildrenGetOneRowAndTiesGoByName) {
  const AccountRef fruit = category("Meyve", book_.expense.id);
  const AccountRef rent = category("Kira");
  const AccountRef power = category("Elektrik");
  spend(fruit, 10'000);  // Market has only a sub-category here
  spend(rent, 10'000);
  spend(power, 10'000);

  const ReportView view = report();
  EXPECT_EQ(view.tables[0].rows, (std::vector<ReportRow>{{text("Elektrik"), blank(), money(10'000), percent(333)},
                                                         {text("Kira"), blank(), money(10'000), percent(333)},
                                                         {text("Market"), blank(), money(10'000), percent(333)},
                                                         {blank(), text("Meyve"), money(10'000), percent(333)}}));
  EXPECT_EQ(view.stats[1].value, number("3"));
}

TEST_F(CategoriesReportTest, RefundsCanTurnALineNegativeAndTheWholeTotalToNothing) {
  const AccountRef rent = category("Kira");
  spend(book_.expense, 20'000);
  spend(rent, 5'000);
  refund(rent, 10'000);

  ReportView view = report();
  EXPECT_EQ(view.stats[0].value, money(15'000));
  EXPECT_EQ(view.tables[0].rows, (std::vector<ReportRow>{{text("Market"), blank(), money(20'000), percent(1'333)},
                                                         {text("Kira"), blank(), money(-5'000), percent(-333)}}));
  ASSERT_EQ(view.charts.size(), 1u);
  EXPECT_EQ(view.charts[0].labels, std::vector<std::string>{"Market"});

  refund(book_.expense, 20'000);
  view = report();
  EXPECT_EQ(view.stats[0].value, money(-5'000));
  for (const ReportRow& row : view.tables[0].rows) EXPECT_EQ(row.at(3), blank());
  EXPECT_TRUE(view.charts.empty());
}

TEST_F(CategoriesReportTest, ATotalBeyond64BitsIsAnOverflowNotAWrappedFigure) {
  const AccountRef rent = category("Kira");
  const Amount huge = 6'000'000'000'000'000'000;
  post(EntryKind::Expense, "2025-03-10", book_.expense, book_.cash, huge);
  testing::forget_ledger_volume(db());
  post(EntryKind::Expense, "2025-03-10", rent, book_.bank, huge);
  EXPECT_EQ(testing::error_code(build(report_request("categories", "2025-03-01", "2025-03-31"))), "amount_overflow");
}

}  // namespace
}  // namespace ov
