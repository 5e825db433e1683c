// The cash flow report: money really in and out of the base-currency cash and
// bank accounts, month by month and by entry kind, from the opening cash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/reports/report_cell_checks.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using testing::blank;
using testing::foreign_line;
using testing::money;
using testing::plain_line;
using testing::report_request;
using testing::stat_cells;
using testing::text;
using testing::view_or_throw;

using Stats = std::vector<std::pair<std::string, ReportCell>>;

class CashFlowReportTest : public testing::ReportBookTest {
 protected:
  void spring() {
    post(EntryKind::Opening, "2025-01-01", book_.cash, book_.opening, 100'000);
    testing::post_lines(db(), book_.id, EntryKind::Opening, "2025-01-01",
                        {foreign_line(book_.foreign_cash, 3'200'000, 100'000, 32'000'000),
                         plain_line(book_.opening, -3'200'000)});
    post(EntryKind::Transfer, "2025-03-02", book_.bank, book_.cash, 50'000);
    post(EntryKind::Income, "2025-03-05", book_.cash, book_.income, 20'000);
    testing::post_lines(db(), book_.id, EntryKind::Expense, "2025-03-09",
                        {plain_line(book_.expense, 801'600),
                         foreign_line(book_.foreign_cash, -801'600, -25'050, 32'000'000)});
    post(EntryKind::CardPayment, "2025-03-15", book_.card, book_.bank, 50'000);
    post(EntryKind::Income, "2025-03-20", receivables_, book_.income, 1'000);  // on credit: no cash yet
    testing::post_lines(db(), book_.id, EntryKind::Collection, "2025-04-05",
                        {plain_line(book_.bank, 1'000), plain_line(receivables_, -1'000)});
    // 100 out of the cash and 300 into the bank: one movement of 200 in.
    testing::post_lines(db(), book_.id, EntryKind::Income, "2025-04-10",
                        {plain_line(book_.bank, 300), plain_line(book_.cash, -100), plain_line(book_.income, -200)});
    post(EntryKind::Adjustment, "2025-04-12", book_.cash, book_.opening, 700);
    post(EntryKind::Income, "2025-05-01", book_.cash, book_.income, 99'999);  // after the period
  }

  AccountRef receivables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
};

TEST_F(CashFlowReportTest, MonthsAndKindsCountOnlyRealCashOfTheBookCurrency) {
  spring();
  const ReportView view = view_or_throw(build(report_request("cashflow", "2025-03-01", "2025-04-30")));
  EXPECT_EQ(view.title, "Nakit akışı");
  EXPECT_EQ(view.period, "01.03.2025 – 30.04.2025");
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı para", money(100'000)},
                                     {"Giren para", money(21'900)},
                                     {"Çıkan para", money(50'000)},
                                     {"Dönem sonu para", money(71'900)}}));
  EXPECT_FALSE(view.stats[0].tone);
  EXPECT_EQ(view.stats[1].tone, Tone::Income);
  EXPECT_EQ(view.stats[2].tone, Tone::Expense);
  EXPECT_FALSE(view.stats[3].tone);

  ASSERT_EQ(view.charts.size(), 1u);
  const ReportChart& chart = view.charts[0];
  EXPECT_EQ(chart.kind, ChartKind::Line);
  EXPECT_EQ(chart.title, "Zaman içinde para bakiyesi (ay sonu)");
  EXPECT_EQ(chart.labels, (std::vector<std::string>{"Mart 2025", "Nisan 2025"}));
  ASSERT_EQ(chart.series.size(), 1u);
  EXPECT_EQ(chart.series[0].name, "Ay sonu para");
  EXPECT_EQ(chart.series[0].tone, Tone::Neutral);
  EXPECT_EQ(chart.series[0].values, (std::vector<std::int64_t>{70'000, 71'900}));

  ASSERT_EQ(view.tables.size(), 2u);
  const ReportTable& months = view.tables[0];
  EXPECT_EQ(months.title, "Ay ay nakit giriş ve çıkışı");
  EXPECT_EQ(months.rows, (std::vector<ReportRow>{
                             {text("Mart 2025"), money(20'000), money(50'000), money(-30'000), money(70'000)},
                             {text("Nisan 2025"), money(1'900), money(0), money(1'900), money(71'900)}}));
  EXPECT_EQ(months.total,
            (ReportRow{text("Toplam"), money(21'900), money(50'000), money(-28'100), money(71'900)}));
  EXPECT_EQ(months.row_count, 2u);

  // In the order of the stored kind codes.
  const ReportTable& kinds = view.tables[1];
  EXPECT_EQ(kinds.title, "İşlem türüne göre");
  EXPECT_EQ(kinds.rows, (std::vector<ReportRow>{{text("Düzeltme"), money(700), money(0)},
                                                {text("Kart borcu ödemesi"), money(0), money(50'000)},
                                                {text("Tahsilat"), money(1'000), money(0)},
                                                {text("Gelir"), money(20'200), money(0)}}));
  EXPECT_EQ(kinds.total, (ReportRow{text("Toplam"), money(21'900), money(50'000)}));
  EXPECT_EQ(kinds.row_count, 4u);

  ASSERT_EQ(view.notes.size(), 2u);
  EXPECT_TRUE(view.notes[0].starts_with("Bu rapor nakit esaslıdır: "));
  EXPECT_EQ(view.notes[1], "Dönem sonu para (30.04.2025), dönem başı para ile giren ve çıkan paradan hesaplanır.");
}

TEST_F(CashFlowReportTest, APeriodWithoutCashMovementsKeepsTheOpening) {
  spring();
  const ReportView view = view_or_throw(build(report_request("cashflow", "2025-06-01", "2025-06-30")));
  const Amount opening = 100'000 + 20'000 - 50'000 + 1'000 + 200 + 700 + 99'999;
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı para", money(opening)},
                                     {"Giren para", money(0)},
                                     {"Çıkan para", money(0)},
                                     {"Dönem sonu para", money(opening)}}));
  EXPECT_TRUE(view.charts.empty());
  EXPECT_TRUE(view.tables.at(0).rows.empty());
  EXPECT_EQ(view.tables.at(0).total, (ReportRow{text("Toplam"), money(0), money(0), money(0), money(opening)}));
  EXPECT_TRUE(view.tables.at(1).rows.empty());
  EXPECT_EQ(view.tables.at(1).total, (ReportRow{text("Toplam"), money(0), money(0)}));
}

TEST_F(CashFlowReportTest, WithoutDatesItStartsAtTheFirstMovementAndClosesToday) {
  spring();
  const ReportView view =
      view_or_throw(build(report_request("cashflow", std::nullopt, std::nullopt, "2025-06-15")));
  EXPECT_EQ(view.stats[0].value, money(0));
  EXPECT_EQ(view.charts.at(0).labels,
            (std::vector<std::string>{"Ocak 2025", "Mart 2025", "Nisan 2025", "Mayıs 2025"}));
  EXPECT_EQ(view.charts.at(0).series.at(0).values,
            (std::vector<std::int64_t>{100'000, 70'000, 71'900, 171'899}));
  EXPECT_EQ(view.tables.at(1).rows.back(), (ReportRow{text("Başlangıç parası"), money(100'000), money(0)}));
  EXPECT_EQ(view.notes.at(1), "Dönem sonu para (15.06.2025), dönem başı para ile giren ve çıkan paradan hesaplanır.");
  EXPECT_EQ(view.tables.at(0).total->back(), money(171'899));
}

TEST_F(CashFlowReportTest, AVoidedEntryIsNoMovement) {
  post(EntryKind::Opening, "2025-01-01", book_.cash, book_.opening, 100'000);
  const std::int64_t spent = post(EntryKind::Expense, "2025-03-05", book_.expense, book_.cash, 40'000);
  testing::check_ok(mark_entry_void(db(), book_.id, spent, std::nullopt), "mark_entry_void");
  const ReportView view = view_or_throw(build(report_request("cashflow", "2025-03-01", "2025-03-31")));
  EXPECT_EQ(view.stats[2].value, money(0));
  EXPECT_TRUE(view.tables.at(0).rows.empty());
  EXPECT_EQ(view.stats[3].value, money(100'000));
}

// A stored kind that names none is damaged data: the report says so rather
// than leave that entry's money out, over a period and over the whole book.
TEST_F(CashFlowReportTest, ADamagedKindFailsTheReport) {
  post(EntryKind::Opening, "2025-01-01", book_.cash, book_.opening, 100'000);
  const std::int64_t spent = post(EntryKind::Expense, "2025-03-05", book_.expense, book_.cash, 40'000);
  testing::check_ok(db().exec("DROP TRIGGER entries_frozen_fields; UPDATE entries SET kind = 'GIDER' WHERE id = " +
                              std::to_string(spent)),
                    "damage");
  for (const ReportRequest& request :
       {report_request("cashflow", "2025-03-01", "2025-03-31"), report_request("cashflow")}) {
    const auto view = build(request);
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error(), AppError::integrity("invalid_entry_kind"));
  }
}

}  // namespace
}  // namespace ov
