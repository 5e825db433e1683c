// The budget report: the months a request covers, each month against the
// overall limit in force then, the usage chart, the last month's category
// limits, and periods without months.
#include <gtest/gtest.h>

#include "services/planning/budgets.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::Cells;
using testing::date_of;
using testing::labels_of;
using testing::report_request;
using testing::show_rows;

class BudgetReport : public testing::WorkReportTest {
 protected:
  void limit(std::string_view month, std::string amount, std::optional<std::int64_t> category = std::nullopt,
             bool only_this_month = false) {
    BudgetInput input;
    input.category_id = category;
    input.amount = std::move(amount);
    input.only_this_month = only_this_month;
    testing::value_or_throw(save_budget_limit(db(), book_.id, date_of(month), input), "save_budget_limit");
  }
};

TEST_F(BudgetReport, EachMonthAgainstTheLimitInForceAndTheLastMonthsCategories) {
  const AccountRef rent = category(false, "Kira");
  limit("2025-11-01", "100,00", rent.id, true);  // November only
  limit("2025-12-01", "1.000,00");
  limit("2026-01-01", "400,00", book_.expense.id);
  spend(std::nullopt, "2025-11-20", 30000);
  spend(std::nullopt, "2025-12-05", 125000);
  spend(std::nullopt, "2026-01-10", 50000);
  spend(std::nullopt, "2026-02-03", 6000);
  spend(std::nullopt, "2026-02-20", 7777);  // after `to`, but the month is still the month

  const ReportView view = build(report_request("budget", "2025-11-20", "2026-02-03", "2026-02-10")).value();
  EXPECT_EQ(view.title, "Bütçe gerçekleşmeleri");
  EXPECT_EQ(view.period, "Kasım 2025 – Şubat 2026");
  EXPECT_TRUE(view.stats.empty());

  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Progress);
  EXPECT_EQ(chart.title, "Bütçe kullanım oranı");
  EXPECT_EQ(chart.labels, (Cells{"Aralık 2025", "Ocak 2026", "Şubat 2026"}));
  EXPECT_EQ(chart.series, (std::vector<ReportSeries>{{"Kullanım", Tone::Neutral, {1250, 500, 130}}}));

  ASSERT_EQ(view.tables.size(), 2u);
  const ReportTable& monthly = view.tables[0];
  EXPECT_EQ(monthly.title, "Aylık harcama sınırı");
  EXPECT_EQ(labels_of(monthly.columns), (Cells{"Ay", "Sınır", "Harcanan", "Kalan", "Aşım", "Kullanım"}));
  EXPECT_EQ(show_rows(monthly),
            (std::vector<Cells>{{"Kasım 2025", "∅", "=30000", "∅", "∅", "∅"},
                                {"Aralık 2025", "=100000", "=125000", "=0", "=25000", "%1250"},
                                {"Ocak 2026", "=100000", "=50000", "=50000", "=0", "%500"},
                                {"Şubat 2026", "=100000", "=13777", "=86223", "=0", "%130"}}));
  EXPECT_EQ(monthly.row_count, 4u);
  EXPECT_FALSE(monthly.total);
  EXPECT_EQ(monthly.note, "Sınır konmamış aylarda yalnız harcanan tutar gösterilir.");

  const ReportTable& categories = view.tables[1];
  EXPECT_EQ(categories.title, "Kategori sınırları — Şubat 2026");
  EXPECT_EQ(labels_of(categories.columns), (Cells{"Kategori", "Sınır", "Harcanan", "Kalan", "Aşım", "Kullanım"}));
  EXPECT_EQ(show_rows(categories), (std::vector<Cells>{{"Market", "=40000", "=13777", "=26223", "=0", "%340"}}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Harcanan tutar gerçekleşmiş giderlerdir (Giderler ekranıyla aynı). "
                                                  "Her ay, o ay geçerli olan sınırla gösterilir."}));
}

TEST_F(BudgetReport, TheMonthsARequestCovers) {
  struct Case {
    std::string label;
    ReportRequest request;
    std::string period;
    std::size_t months;
    std::string first;
  };
  const std::vector<Case> cases = {
      {"no dates: the month of today", report_request("budget", std::nullopt, std::nullopt, "2026-03-15"),
       "Mart 2026", 1, "Mart 2026"},
      {"only to", report_request("budget", std::nullopt, "2025-07-31", "2026-03-15"), "Temmuz 2025", 1,
       "Temmuz 2025"},
      {"five years: the last 36 months", report_request("budget", "2020-01-01", "2024-12-31"),
       "Ocak 2022 – Aralık 2024", 36, "Ocak 2022"},
      {"only from, after today's month", report_request("budget", "2026-05-01", std::nullopt, "2026-03-15"),
       "01.05.2026 tarihinden itibaren", 0, ""},
  };
  limit("2020-01-01", "50,00", book_.expense.id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ReportView view = build(c.request).value();
    EXPECT_EQ(view.period, c.period);
    EXPECT_TRUE(view.charts.empty());  // no month has an overall limit
    const ReportTable& monthly = view.tables.at(0);
    ASSERT_EQ(monthly.rows.size(), c.months);
    EXPECT_EQ(monthly.row_count, c.months);
    if (c.months > 0) {
      EXPECT_EQ(testing::show(monthly.rows.front())[0], c.first);
      ASSERT_EQ(view.tables.size(), 2u);
    } else {
      EXPECT_EQ(view.tables.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace ov
