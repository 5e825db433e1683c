// The party statement: every party's balances as of today, or one party's
// movements on the receivables and payables with the running net balance.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/reports/report_cell_checks.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using testing::blank;
using testing::day;
using testing::error_code;
using testing::money;
using testing::report_request;
using testing::stat_cells;
using testing::tagged_line;
using testing::text;
using testing::view_or_throw;

using Stats = std::vector<std::pair<std::string, ReportCell>>;

const std::string kStatementNote =
    "Net bakiye artıysa kişi bize borçludur; eksiyse biz ona borçluyuz. Tahsilat alacağımızı, ödeme borcumuzu "
    "azaltır.";

class PartyStatementTest : public testing::ReportBookTest {
 protected:
  std::int64_t party(std::string_view name) { return testing::insert_test_party(db(), book_.id, name); }
  // Both the entry and its receivable or payable line name the party.
  std::int64_t move(EntryKind kind, std::int64_t who, std::string_view date, const AccountRef& debit,
                    const AccountRef& credit, Amount amount, std::optional<std::string> description = std::nullopt) {
    const bool debit_side = debit.subtype == AccountSubtype::Receivable || debit.subtype == AccountSubtype::Payable;
    std::vector<Line> lines{tagged_line(debit, amount, std::nullopt, debit_side ? std::optional(who) : std::nullopt),
                            tagged_line(credit, -amount, std::nullopt, debit_side ? std::nullopt : std::optional(who))};
    return testing::post_lines(db(), book_.id, kind, date, std::move(lines), who, std::move(description));
  }
  std::int64_t sell_on_credit(std::int64_t who, std::string_view date, Amount amount,
                              std::optional<std::string> description = std::nullopt) {
    return move(EntryKind::Income, who, date, receivables_, book_.income, amount, std::move(description));
  }
  std::int64_t collect(std::int64_t who, std::string_view date, Amount amount) {
    return move(EntryKind::Collection, who, date, book_.cash, receivables_, amount);
  }
  std::int64_t buy_on_credit(std::int64_t who, std::string_view date, Amount amount) {
    return move(EntryKind::Expense, who, date, book_.expense, payables_, amount);
  }
  std::int64_t pay(std::int64_t who, std::string_view date, Amount amount) {
    return move(EntryKind::Payment, who, date, payables_, book_.cash, amount);
  }
  ReportRequest statement_request(std::int64_t who, std::optional<std::string_view> from = "2025-03-01",
                                  std::optional<std::string_view> to = "2025-03-31") {
    ReportRequest request = report_request("party", from, to);
    request.party_id = who;
    return request;
  }

  AccountRef receivables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  AccountRef payables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
};

TEST_F(PartyStatementTest, OverviewOfABookWithoutBalances) {
  const ReportView view = view_or_throw(build(report_request("party", "2025-03-01", "2025-03-31", "2025-06-30")));
  EXPECT_EQ(view.title, "Kişi hesap dökümü");
  EXPECT_EQ(view.period, "30.06.2025 itibarıyla");
  EXPECT_FALSE(view.subject);
  EXPECT_EQ(stat_cells(view), (Stats{{"Toplam alacağımız", money(0)}, {"Toplam borcumuz", money(0)}}));
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Kişilerle alacak ve borç durumu");
  EXPECT_EQ(testing::column_labels(table), (std::vector<std::string>{"Kişi", "Alacağımız", "Borcumuz", "Net"}));
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.total, (ReportRow{text("Toplam"), money(0), money(0), money(0)}));
  EXPECT_EQ(table.note, "Bir kişinin hareket dökümü için yukarıdan kişiyi seçin.");
  EXPECT_TRUE(view.notes.empty());
  EXPECT_TRUE(view.charts.empty());
}

TEST_F(PartyStatementTest, OverviewListsEveryPartyWithABalanceOverAllDates) {
  const std::int64_t zeynep = party("Zeynep");
  const std::int64_t ali = party("Ali");
  const std::int64_t veli = party("Veli");
  sell_on_credit(ali, "2025-01-05", 50'000);
  buy_on_credit(ali, "2025-08-01", 20'000);  // after the period and today: still counted
  sell_on_credit(veli, "2025-02-01", 10'000);
  collect(veli, "2025-02-10", 10'000);
  buy_on_credit(zeynep, "2025-03-01", 30'000);

  const ReportView view = view_or_throw(build(report_request("party", "2025-03-01", "2025-03-31")));
  EXPECT_EQ(stat_cells(view), (Stats{{"Toplam alacağımız", money(50'000)}, {"Toplam borcumuz", money(50'000)}}));
  EXPECT_EQ(view.stats[0].tone, Tone::Income);
  EXPECT_EQ(view.stats[1].tone, Tone::Expense);
  EXPECT_EQ(view.tables[0].rows, (std::vector<ReportRow>{{text("Ali"), money(50'000), money(20'000), money(30'000)},
                                                         {text("Zeynep"), money(0), money(30'000), money(-30'000)}}));
  EXPECT_EQ(view.tables[0].total, (ReportRow{text("Toplam"), money(50'000), money(50'000), money(0)}));
  EXPECT_EQ(view.tables[0].row_count, 2u);
}

// Each receivable fits 64 bits, their sum does not: both reports that show
// today's party balances refuse rather than print a wrapped total.
TEST_F(PartyStatementTest, PartyBalanceTotalsBeyond64BitsAreRefusedByBothReports) {
  const Amount half = std::numeric_limits<Amount>::max() / 2 + 1;
  sell_on_credit(party("Ali"), "2025-03-02", half);
  testing::forget_ledger_volume(db());
  sell_on_credit(party("Veli"), "2025-03-03", half);
  for (const std::string_view kind : {"party", "branches"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(error_code(build(report_request(kind))), "amount_overflow");
  }
}

TEST_F(PartyStatementTest, StatementRunsTheNetBalanceFromThePeriodStart) {
  const std::int64_t ali = party("Ali");
  const std::int64_t veli = party("Veli");
  sell_on_credit(ali, "2025-02-10", 20'000);
  sell_on_credit(ali, "2025-03-05", 100'000, "fatura 12");
  collect(ali, "2025-03-10", 40'000);
  buy_on_credit(ali, "2025-03-15", 30'000);
  pay(ali, "2025-03-20", 30'000);
  const std::int64_t voided = sell_on_credit(ali, "2025-03-25", 5'000);
  testing::check_ok(mark_entry_void(db(), book_.id, voided, std::nullopt), "mark_entry_void");
  sell_on_credit(veli, "2025-03-06", 7'000);
  sell_on_credit(ali, "2025-04-01", 1);

  const ReportView view = view_or_throw(build(statement_request(ali)));
  EXPECT_EQ(view.title, "Kişi hesap dökümü");
  EXPECT_EQ(view.period, "01.03.2025 – 31.03.2025");
  EXPECT_EQ(view.subject, "Ali");
  EXPECT_EQ(stat_cells(view), (Stats{{"Dönem başı net", money(20'000)},
                                     {"Dönem sonu alacağımız", money(80'000)},
                                     {"Dönem sonu borcumuz", money(0)},
                                     {"Dönem sonu net", money(80'000)}}));
  EXPECT_FALSE(view.stats[0].tone);
  EXPECT_EQ(view.stats[1].tone, Tone::Income);
  EXPECT_EQ(view.stats[2].tone, Tone::Expense);
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Ali");
  EXPECT_EQ(testing::column_labels(table),
            (std::vector<std::string>{"Tarih", "İşlem", "Açıklama", "Alacağımızdaki değişim", "Borcumuzdaki değişim",
                                      "Net bakiye"}));
  EXPECT_EQ(table.rows, (std::vector<ReportRow>{
                            {day("2025-03-05"), text("Gelir"), text("fatura 12"), money(100'000), blank(),
                             money(120'000)},
                            {day("2025-03-10"), text("Tahsilat"), blank(), money(-40'000), blank(), money(80'000)},
                            {day("2025-03-15"), text("Gider"), blank(), blank(), money(30'000), money(50'000)},
                            {day("2025-03-20"), text("Borç ödemesi"), blank(), blank(), money(-30'000),
                             money(80'000)}}));
  EXPECT_EQ(table.total,
            (ReportRow{text("Dönem sonu"), blank(), blank(), money(80'000), money(0), money(80'000)}));
  EXPECT_EQ(table.row_count, 4u);
  EXPECT_EQ(table.note, kStatementNote);
  EXPECT_TRUE(view.notes.empty());

  // Without a start nothing is carried in.
  const ReportView open = view_or_throw(build(statement_request(ali, std::nullopt, "2025-03-31")));
  EXPECT_EQ(open.stats[0].value, money(0));
  EXPECT_EQ(open.tables[0].rows.front(),
            (ReportRow{day("2025-02-10"), text("Gelir"), blank(), money(20'000), blank(), money(20'000)}));
  EXPECT_EQ(open.stats[3].value, money(80'000));
}

TEST_F(PartyStatementTest, TheScreenShowsTheOldest300MovementsWithBalancesOverAll) {
  const std::int64_t ali = party("Ali");
  testing::exec_or_throw(db(), "BEGIN");
  for (int i = 1; i <= 320; ++i) sell_on_credit(ali, i <= 160 ? "2025-03-01" : "2025-03-31", i);
  testing::exec_or_throw(db(), "COMMIT");
  const Amount all = 320 * 321 / 2;

  const ReportView screen = view_or_throw(build(statement_request(ali)));
  const ReportTable& shown = screen.tables.at(0);
  ASSERT_EQ(shown.rows.size(), 300u);
  EXPECT_EQ(shown.row_count, 320u);
  EXPECT_EQ(shown.rows.back().at(3), money(300));
  EXPECT_EQ(shown.rows.back().at(5), money(300 * 301 / 2));
  EXPECT_EQ(shown.total->at(3), money(all));
  EXPECT_EQ(screen.stats.at(3).value, money(all));

  const ReportView file = view_or_throw(build(statement_request(ali), false));
  ASSERT_EQ(file.tables.at(0).rows.size(), 320u);
  EXPECT_EQ(file.tables.at(0).rows.back().at(5), money(all));
}

TEST_F(PartyStatementTest, APartyOutsideTheBookIsRefused) {
  const testing::FixtureBook other = testing::create_fixture_book(db(), "Başka");
  const std::int64_t stranger = testing::insert_test_party(db(), other.id, "Yabancı");
  EXPECT_EQ(error_code(build(statement_request(stranger))), "party_not_found");
  EXPECT_EQ(error_code(build(statement_request(999'999))), "party_not_found");
}

}  // namespace
}  // namespace ov
