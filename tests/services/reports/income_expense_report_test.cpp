// The income and expense reports on a small book: totals, category groups and
// shares, the records table with the screen limit, and the period edges.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/reports/report_cell_checks.h"
#include "services/reports/report_cells.h"

namespace ov {
namespace {

using testing::blank;
using testing::column;
using testing::day;
using testing::money;
using testing::number;
using testing::percent;
using testing::report_request;
using testing::stat_cells;
using testing::text;
using testing::view_or_throw;

class IncomeExpenseReportTest : public testing::ReportBookTest {
 protected:
  AccountRef category(AccountSubtype subtype, std::string_view name,
                      std::optional<std::int64_t> parent = std::nullopt) {
    return testing::insert_test_account(db(), book_.id, subtype, name, "TRY", false, parent);
  }
  void spend(const AccountRef& on, std::string_view date, Amount amount) {
    post(EntryKind::Expense, date, on, book_.cash, amount);
  }
  void earn(const AccountRef& on, std::string_view date, Amount amount) {
    post(EntryKind::Income, date, book_.bank, on, amount);
  }
  // Money given back on an income category.
  void refund_income(const AccountRef& on, std::string_view date, Amount amount) {
    post(EntryKind::Refund, date, on, book_.bank, amount);
  }
};

TEST_F(IncomeExpenseReportTest, AnEmptyPeriodStillGivesBothTablesAndTheNote) {
  struct Case {
    std::string_view kind, title, total_label, records_title;
    Tone tone;
  };
  for (const Case& c : {Case{"income", "Gelir raporu", "Toplam gelir", "Gelir kayıtları", Tone::Income},
                        Case{"expense", "Gider raporu", "Toplam gider", "Gider kayıtları", Tone::Expense}}) {
    SCOPED_TRACE(c.kind);
    const ReportView view = view_or_throw(build(report_request(c.kind, "2025-03-01", "2025-03-31")));
    EXPECT_EQ(view.title, c.title);
    EXPECT_EQ(view.period, "01.03.2025 – 31.03.2025");
    EXPECT_FALSE(view.subject);
    ASSERT_EQ(view.stats.size(), 2u);
    EXPECT_EQ(view.stats[0].label, c.total_label);
    EXPECT_EQ(view.stats[0].value, money(0));
    EXPECT_EQ(view.stats[0].tone, c.tone);
    EXPECT_EQ(view.stats[1].label, "Kayıt sayısı");
    EXPECT_EQ(view.stats[1].value, number("0"));
    EXPECT_FALSE(view.stats[1].tone);
    EXPECT_TRUE(view.charts.empty());
    ASSERT_EQ(view.tables.size(), 2u);
    EXPECT_EQ(view.tables[0].title, "Kategorilere göre");
    EXPECT_TRUE(view.tables[0].rows.empty());
    EXPECT_EQ(view.tables[0].total, (ReportRow{text("Toplam"), money(0), blank()}));
    EXPECT_EQ(view.tables[1].title, c.records_title);
    EXPECT_TRUE(view.tables[1].rows.empty());
    EXPECT_EQ(view.tables[1].row_count, 0u);
    EXPECT_EQ(view.notes, std::vector<std::string>{std::string(kAccrualNote)});
  }
}

TEST_F(IncomeExpenseReportTest, SubCategoriesFoldIntoTheirTopLevelGroupOrderedByAmountThenName) {
  const AccountRef home = category(AccountSubtype::ExpenseCategory, "Ev");
  const AccountRef rent = category(AccountSubtype::ExpenseCategory, "Kira", home.id);
  const AccountRef dues = category(AccountSubtype::ExpenseCategory, "Aidat", home.id);
  const AccountRef phone = category(AccountSubtype::ExpenseCategory, "Telefon");
  const AccountRef power = category(AccountSubtype::ExpenseCategory, "Elektrik");
  spend(rent, "2025-03-02", 70'000);
  spend(dues, "2025-03-03", 30'000);
  spend(home, "2025-03-04", 10'000);
  spend(phone, "2025-03-05", 50'000);
  spend(power, "2025-03-06", 50'000);
  earn(book_.income, "2025-03-07", 999'999);  // the other direction stays out

  const ReportView view = view_or_throw(build(report_request("expense", "2025-03-01", "2025-03-31")));
  EXPECT_EQ(stat_cells(view), (std::vector<std::pair<std::string, ReportCell>>{{"Toplam gider", money(210'000)},
                                                                               {"Kayıt sayısı", number("5")}}));
  const ReportTable& groups = view.tables.at(0);
  EXPECT_EQ(groups.rows, (std::vector<ReportRow>{{text("Ev"), money(110'000), percent(523)},
                                                 {text("Elektrik"), money(50'000), percent(238)},
                                                 {text("Telefon"), money(50'000), percent(238)}}));
  EXPECT_EQ(groups.total, (ReportRow{text("Toplam"), money(210'000), blank()}));
  EXPECT_EQ(groups.row_count, 3u);
  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Share);
  EXPECT_EQ(chart.title, "Giderlerin kategorilere dağılımı");
  EXPECT_EQ(chart.labels, (std::vector<std::string>{"Ev", "Elektrik", "Telefon"}));
  ASSERT_EQ(chart.series.size(), 1u);
  EXPECT_EQ(chart.series[0].name, "Tutar");
  EXPECT_EQ(chart.series[0].tone, Tone::Expense);
  EXPECT_EQ(chart.series[0].values, (std::vector<std::int64_t>{110'000, 50'000, 50'000}));

  // Newest first, the category worded with its parent, the paying account.
  const ReportTable& records = view.tables.at(1);
  EXPECT_EQ(column(records, 0), (std::vector<ReportCell>{day("2025-03-06"), day("2025-03-05"), day("2025-03-04"),
                                                         day("2025-03-03"), day("2025-03-02")}));
  EXPECT_EQ(records.rows.back(),
            (ReportRow{day("2025-03-02"), text("Ev › Kira"), blank(), text("Kasa"), money(70'000)}));
  EXPECT_EQ(records.total, (ReportRow{text("Toplam"), blank(), blank(), blank(), money(210'000)}));
  EXPECT_EQ(records.row_count, 5u);
  EXPECT_FALSE(records.note);
}

TEST_F(IncomeExpenseReportTest, SharesAreTruncatedTenthsOfAPercent) {
  const AccountRef sales = category(AccountSubtype::IncomeCategory, "Satış");
  earn(book_.income, "2025-03-02", 2);
  earn(sales, "2025-03-03", 1);
  const ReportView view = view_or_throw(build(report_request("income")));
  EXPECT_EQ(view.period, "Tüm zamanlar");
  EXPECT_EQ(column(view.tables.at(0), 2), (std::vector<ReportCell>{percent(666), percent(333)}));
  EXPECT_EQ(view.charts.at(0).title, "Gelirlerin kategorilere dağılımı");
  EXPECT_EQ(view.charts.at(0).series.at(0).tone, Tone::Income);
}

TEST_F(IncomeExpenseReportTest, RefundsBeyondTheSalesKeepTheRowButLeaveTheChartAndTheShares) {
  const AccountRef sales = category(AccountSubtype::IncomeCategory, "Satış");
  earn(book_.income, "2025-03-02", 10'000);
  earn(sales, "2025-03-03", 5'000);
  refund_income(sales, "2025-03-04", 10'000);

  ReportView view = view_or_throw(build(report_request("income")));
  EXPECT_EQ(view.stats.at(0).value, money(5'000));
  EXPECT_EQ(view.stats.at(1).value, number("3"));
  EXPECT_EQ(view.tables.at(0).rows, (std::vector<ReportRow>{{text("Maaş"), money(10'000), percent(2'000)},
                                                            {text("Satış"), money(-5'000), percent(-1'000)}}));
  ASSERT_EQ(view.charts.size(), 1u);
  EXPECT_EQ(view.charts[0].labels, std::vector<std::string>{"Maaş"});
  EXPECT_EQ(view.tables.at(1).rows.front().at(4), money(-10'000));

  // Once the refunds exceed all income no share can be given.
  refund_income(book_.income, "2025-03-05", 20'000);
  view = view_or_throw(build(report_request("income")));
  EXPECT_EQ(view.stats.at(0).value, money(-15'000));
  EXPECT_EQ(column(view.tables.at(0), 2), (std::vector<ReportCell>{blank(), blank()}));
  EXPECT_TRUE(view.charts.empty());
}

TEST_F(IncomeExpenseReportTest, TheScreenShowsTheNewest300RecordsAndAFileAllOfThem) {
  Amount total = 0;
  Date date = testing::date_of("2024-01-01");
  testing::exec_or_throw(db(), "BEGIN");
  for (int i = 1; i <= 301; ++i) {
    spend(book_.expense, date_text(date), i);
    total += i;
    date = add_days(date, 1).value();
  }
  testing::exec_or_throw(db(), "COMMIT");
  const ReportView screen = view_or_throw(build(report_request("expense")));
  const ReportTable& shown = screen.tables.at(1);
  ASSERT_EQ(shown.rows.size(), 300u);
  EXPECT_EQ(shown.row_count, 301u);
  EXPECT_EQ(shown.rows.front().at(0), day("2024-10-27"));  // the 301st day
  EXPECT_EQ(shown.rows.front().at(4), money(301));
  EXPECT_EQ(shown.rows.back().at(4), money(2));
  EXPECT_EQ(shown.total->at(4), money(total));
  EXPECT_FALSE(shown.note);
  EXPECT_EQ(screen.stats.at(1).value, number("301"));

  const ReportView file = view_or_throw(build(report_request("expense"), false));
  ASSERT_EQ(file.tables.at(1).rows.size(), 301u);
  EXPECT_EQ(file.tables.at(1).rows.back().at(4), money(1));
  EXPECT_EQ(file.tables.at(1).row_count, 301u);
}

TEST_F(IncomeExpenseReportTest, BothPeriodEdgesAreInsideAndBlankDescriptionsShowNothing) {
  const auto spend_described = [&](std::string_view date, Amount amount, std::string description) {
    testing::post_lines(db(), book_.id, EntryKind::Expense, date,
                        {testing::plain_line(book_.expense, amount), testing::plain_line(book_.cash, -amount)},
                        std::nullopt, std::move(description));
  };
  spend_described("2025-02-28", 1, "önce");
  spend_described("2025-03-01", 10, " \t\u3000");
  spend_described("2025-03-31", 100, "  kira");
  spend_described("2025-04-01", 1'000, "sonra");

  const ReportView view = view_or_throw(build(report_request("expense", "2025-03-01", "2025-03-31")));
  EXPECT_EQ(view.stats.at(0).value, money(110));
  EXPECT_EQ(column(view.tables.at(1), 2), (std::vector<ReportCell>{text("  kira"), blank()}));
  EXPECT_EQ(view.tables.at(0).rows, (std::vector<ReportRow>{{text("Market"), money(110), percent(1'000)}}));
}

TEST(ShareCellTest, TenthsOfAPercentOrNothing) {
  struct Case {
    Amount amount, total;
    ReportCell share;
  };
  constexpr Amount kMax = std::numeric_limits<Amount>::max();
  for (const Case& c : {Case{2, 3, percent(666)}, Case{1, 3, percent(333)}, Case{-50, 50, percent(-1'000)},
                        Case{-1, 3, percent(-333)}, Case{5, 0, blank()}, Case{5, -10, blank()},
                        Case{kMax, kMax, percent(1'000)}, Case{kMax, 1, blank()}, Case{-kMax, 1, blank()}}) {
    EXPECT_EQ(share_cell(c.amount, c.total), c.share) << c.amount << " of " << c.total;
  }
}

}  // namespace
}  // namespace ov
