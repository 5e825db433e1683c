// The debts report: open receivables and payables as of the request's day,
// ordered by due date, with settled and written-off items left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/credit/debts.h"
#include "services/reports/report_cell_checks.h"
#include "storage/repo/debts_loans.h"

namespace ov {
namespace {

using testing::blank;
using testing::day;
using testing::money;
using testing::plain_line;
using testing::report_request;
using testing::stat_cells;
using testing::tagged_line;
using testing::text;
using testing::view_or_throw;

class DebtsReportTest : public testing::ReportBookTest {
 protected:
  // A sale (receivable) or purchase (payable) on credit, registered as a debt.
  std::int64_t debt(bool receivable, std::int64_t party, std::string_view date, Amount amount,
                    std::optional<std::string_view> due, std::optional<std::string> description = std::nullopt) {
    const AccountRef& side = receivable ? receivables_ : payables_;
    std::vector<Line> lines = receivable ? std::vector<Line>{tagged_line(side, amount, std::nullopt, party),
                                                             plain_line(book_.income, -amount)}
                                         : std::vector<Line>{plain_line(book_.expense, amount),
                                                             tagged_line(side, -amount, std::nullopt, party)};
    const std::int64_t id = testing::post_lines(db(), book_.id, receivable ? EntryKind::Income : EntryKind::Expense,
                                                date, std::move(lines), party, std::move(description));
    std::optional<Date> due_date;
    if (due) due_date = testing::date_of(*due);
    testing::check_ok(upsert_debt_due_date(db(), book_.id, id, due_date), "upsert_debt_due_date");
    return id;
  }
  void collect(std::int64_t party, std::int64_t debt_id, Amount amount) {
    testing::settle_debt(db(), book_, receivables_, true, party, debt_id, "2025-06-20", amount);
  }
  void write_off(std::int64_t party, std::int64_t debt_id, Amount amount) {
    EntryDraft draft = testing::draft_of(
        EntryKind::WriteOff, "2025-06-21",
        {plain_line(bad_debt_, amount), tagged_line(receivables_, -amount, std::nullopt, party)}, debt_id);
    draft.party_id = party;
    testing::post_test_entry(db(), book_.id, draft);
  }

  AccountRef receivables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  AccountRef payables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
  AccountRef bad_debt_ = testing::insert_test_account(db(), book_.id, AccountSubtype::BadDebt, "Şüpheli alacak");
  std::int64_t ali_ = testing::insert_test_party(db(), book_.id, "Ali");
  std::int64_t veli_ = testing::insert_test_party(db(), book_.id, "Veli");
};

TEST_F(DebtsReportTest, ABookWithoutDebtsGivesZerosAndTwoEmptyTables) {
  const ReportView view = view_or_throw(build(report_request("debts", std::nullopt, std::nullopt, "2025-06-30")));
  EXPECT_EQ(view.title, "Borç ve alacaklar");
  EXPECT_EQ(view.period, "30.06.2025 itibarıyla");
  EXPECT_EQ(stat_cells(view), (std::vector<std::pair<std::string, ReportCell>>{
                                  {"Tahsil edilecek alacak", money(0)}, {"Ödenecek borç", money(0)},
                                  {"Net (alacak − borç)", money(0)}}));
  EXPECT_EQ(view.stats[0].tone, Tone::Income);
  EXPECT_EQ(view.stats[1].tone, Tone::Expense);
  EXPECT_FALSE(view.stats[2].tone);
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ReportTable& table = view.tables[i];
    EXPECT_EQ(table.title, i == 0 ? "Açık alacaklar" : "Açık borçlar");
    EXPECT_EQ(testing::column_labels(table), (std::vector<std::string>{"Kişi", "Açıklama", "Tarih", "Vade", "Tutar",
                                                                       "Ödenen", "Kalan", "Durum"}));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.row_count, 0u);
    EXPECT_EQ(table.total, (ReportRow{text("Toplam"), blank(), blank(), blank(), money(0), money(0), money(0),
                                      blank()}));
    EXPECT_FALSE(table.note);
  }
  EXPECT_EQ(view.notes, std::vector<std::string>{"Yalnız kişilerle olan açık alacak ve borçları gösterir. Krediler "
                                                 "ve kredi kartı borcu kendi raporlarındadır."});
}

TEST_F(DebtsReportTest, OpenItemsByDueDateThenDateWithTheirStatus) {
  debt(true, ali_, "2025-05-01", 100'000, "2025-06-10", "kira");
  debt(true, veli_, "2025-04-01", 50'000, "2025-06-10");
  debt(true, ali_, "2025-03-01", 20'000, std::nullopt, "  eski");
  const std::int64_t partly = debt(true, veli_, "2025-06-01", 80'000, "2025-07-15");
  collect(veli_, partly, 30'000);
  const std::int64_t settled = debt(true, ali_, "2025-02-01", 10'000, "2025-03-01");
  collect(ali_, settled, 10'000);
  const std::int64_t written = debt(true, veli_, "2025-02-02", 7'000, "2025-03-01");
  write_off(veli_, written, 7'000);
  debt(false, ali_, "2025-05-05", 40'000, std::nullopt, " \t");

  const ReportView view = view_or_throw(build(report_request("debts", std::nullopt, std::nullopt, "2025-06-30")));
  EXPECT_EQ(stat_cells(view), (std::vector<std::pair<std::string, ReportCell>>{
                                  {"Tahsil edilecek alacak", money(220'000)}, {"Ödenecek borç", money(40'000)},
                                  {"Net (alacak − borç)", money(180'000)}}));
  const ReportTable& open = view.tables.at(0);
  EXPECT_EQ(open.rows,
            (std::vector<ReportRow>{
                {text("Veli"), blank(), day("2025-04-01"), day("2025-06-10"), money(50'000), money(0), money(50'000),
                 text("Gecikti")},
                {text("Ali"), text("kira"), day("2025-05-01"), day("2025-06-10"), money(100'000), money(0),
                 money(100'000), text("Gecikti")},
                {text("Veli"), blank(), day("2025-06-01"), day("2025-07-15"), money(80'000), money(30'000),
                 money(50'000), blank()},
                {text("Ali"), text("  eski"), day("2025-03-01"), blank(), money(20'000), money(0), money(20'000),
                 text("Vadesi yazılmadı")}}));
  EXPECT_EQ(open.total, (ReportRow{text("Toplam"), blank(), blank(), blank(), money(250'000), money(30'000),
                                   money(220'000), blank()}));
  EXPECT_EQ(open.row_count, 4u);
  EXPECT_EQ(view.tables.at(1).rows,
            (std::vector<ReportRow>{{text("Ali"), blank(), day("2025-05-05"), blank(), money(40'000), money(0),
                                     money(40'000), text("Vadesi yazılmadı")}}));
}

TEST_F(DebtsReportTest, ItemsEqualOnTheirDatesKeepTheDebtListOrder) {
  debt(true, ali_, "2025-05-01", 1'000, "2025-07-01");
  debt(true, veli_, "2025-05-01", 2'000, "2025-07-01");
  const DebtList list = load_debt_list(db(), book_.id, testing::date_of("2025-06-30")).value();
  ASSERT_EQ(list.debts.size(), 2u);
  const ReportView view = view_or_throw(build(report_request("debts", std::nullopt, std::nullopt, "2025-06-30")));
  const std::vector<ReportCell> names = testing::column(view.tables.at(0), 0);
  EXPECT_EQ(names, (std::vector<ReportCell>{text(list.debts[0].party_name), text(list.debts[1].party_name)}));
}

TEST_F(DebtsReportTest, ThePeriodOfTheRequestChangesNothing) {
  debt(true, ali_, "2025-05-01", 100'000, "2025-06-10");
  debt(false, veli_, "2025-01-01", 5'000, std::nullopt);
  const ReportView plain = view_or_throw(build(report_request("debts", std::nullopt, std::nullopt, "2025-06-30")));
  const ReportView ranged = view_or_throw(build(report_request("debts", "2025-06-01", "2025-06-05", "2025-06-30")));
  EXPECT_EQ(plain, ranged);
  EXPECT_EQ(ranged.period, "30.06.2025 itibarıyla");
  EXPECT_EQ(ranged.generated_on, testing::date_of("2025-06-30"));
}

}  // namespace
}  // namespace ov
