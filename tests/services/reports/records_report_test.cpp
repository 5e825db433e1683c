// The records report: one flat row per income or expense record in headings
// the import reads back, oldest first, with the screen limit, and for a file
// the rows read while it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/import/columns.h"
#include "services/reports/export/export.h"
#include "services/reports/report_cell_checks.h"

namespace ov {
namespace {

using testing::blank;
using testing::column;
using testing::day;
using testing::foreign_line;
using testing::money;
using testing::number;
using testing::plain_line;
using testing::report_request;
using testing::stat_cells;
using testing::text;
using testing::view_or_throw;

using Stats = std::vector<std::pair<std::string, ReportCell>>;

const std::string kTableNote =
    "Tutarlar defterin para birimindedir. Bu dosya Excel ya da CSV olarak dışa aktarılıp \"Excel'den aktar\" ile "
    "başka bir deftere yeniden alınabilir.";

class RecordsReportTest : public testing::ReportBookTest {
 protected:
  ReportView report(bool preview = true) {
    return view_or_throw(build(report_request("records", "2025-03-01", "2025-03-31"), preview));
  }
};

TEST_F(RecordsReportTest, EachRecordFillsTheColumnsTheImportReads) {
  const AccountRef trade = testing::insert_test_account(db(), book_.id, AccountSubtype::IncomeCategory, "Ticaret");
  const AccountRef sales =
      testing::insert_test_account(db(), book_.id, AccountSubtype::IncomeCategory, "Satış", "TRY", false, trade.id);
  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacak");
  const AccountRef inventory = testing::insert_test_account(db(), book_.id, AccountSubtype::Inventory, "Stok");
  const AccountRef cogs = testing::insert_test_account(db(), book_.id, AccountSubtype::Cogs, "Satılan malın maliyeti");
  const std::int64_t ali = testing::insert_test_party(db(), book_.id, "Ali");
  testing::exec_or_throw(db(), "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" +
                                   std::to_string(book_.id) + ", 'PROJECT', 'Bahçe', '2025-01-01T00:00:00Z')");
  const std::int64_t garden = db().last_insert_rowid();

  Line sale_line = plain_line(sales, -100'000);
  sale_line.activity_id = garden;
  testing::post_lines(db(), book_.id, EntryKind::Income, "2025-03-02", {plain_line(book_.bank, 100'000), sale_line},
                      ali, "  mart satışı");
  testing::post_lines(db(), book_.id, EntryKind::Expense, "2025-03-03",
                      {plain_line(book_.expense, 812'500),
                       foreign_line(book_.foreign_cash, -812'500, -25'000, 32'500'000)});
  post(EntryKind::Expense, "2025-03-04", book_.expense, book_.cash, 5'000);
  post(EntryKind::Income, "2025-03-05", receivables, book_.income, 7'000);
  // A sale booked together with its cost of goods.
  testing::post_lines(db(), book_.id, EntryKind::Adjustment, "2025-03-06",
                      {plain_line(book_.cash, 1'000), plain_line(book_.income, -1'000), plain_line(cogs, 600),
                       plain_line(inventory, -600)});
  post(EntryKind::Expense, "2025-04-01", book_.expense, book_.cash, 1);  // after the period

  const ReportView view = report();
  EXPECT_EQ(view.title, "İşlem dökümü");
  EXPECT_EQ(stat_cells(view), (Stats{{"Kayıt sayısı", number("6")},
                                     {"Toplam gelir", money(108'000)},
                                     {"Toplam gider", money(818'100)}}));
  EXPECT_EQ(view.stats[1].tone, Tone::Income);
  EXPECT_EQ(view.stats[2].tone, Tone::Expense);
  ASSERT_EQ(view.tables.size(), 1u);
  const ReportTable& table = view.tables[0];
  EXPECT_EQ(table.title, "Gelir ve gider kayıtları");
  EXPECT_EQ(table.rows,
            (std::vector<ReportRow>{
                {day("2025-03-02"), text("Gelir"), money(100'000), text("Ticaret"), text("Satış"), text("Banka"),
                 text("Ali"), text("Bahçe"), text("  mart satışı"), text("TRY"), blank()},
                {day("2025-03-03"), text("Gider"), money(812'500), text("Market"), blank(), text("Döviz Kasası"),
                 blank(), blank(), blank(), text("TRY"), number("32,5 (USD)")},
                {day("2025-03-04"), text("Gider"), money(5'000), text("Market"), blank(), text("Kasa"), blank(),
                 blank(), blank(), text("TRY"), blank()},
                {day("2025-03-05"), text("Gelir"), money(7'000), text("Maaş"), blank(), blank(), blank(), blank(),
                 blank(), text("TRY"), blank()},
                {day("2025-03-06"), text("Gider"), money(600), text("Satılan malın maliyeti"), blank(), text("Kasa"),
                 blank(), blank(), blank(), text("TRY"), blank()},
                {day("2025-03-06"), text("Gelir"), money(1'000), text("Maaş"), blank(), text("Kasa"), blank(),
                 blank(), blank(), text("TRY"), blank()}}));
  EXPECT_FALSE(table.total);
  EXPECT_EQ(table.row_count, 6u);
  EXPECT_EQ(table.note, kTableNote);
  EXPECT_EQ(view.notes, std::vector<std::string>{std::string(kAccrualNote)});
  EXPECT_TRUE(view.charts.empty());
  EXPECT_FALSE(view.subject);
}

TEST_F(RecordsReportTest, TheImportProposesTheRightFieldForEveryHeading) {
  const std::vector<std::pair<std::string, ImportField>> expected = {
      {"Tarih", ImportField::Date},           {"İşlem türü", ImportField::Kind},
      {"Tutar", ImportField::Amount},         {"Kategori", ImportField::Category},
      {"Alt kategori", ImportField::Subcategory}, {"Hesap", ImportField::Account},
      {"Kişi", ImportField::Party},           {"Faaliyet", ImportField::Activity},
      {"Açıklama", ImportField::Description}, {"Para birimi", ImportField::Currency},
      {"Dövizli hesap kuru", ImportField::Rate}};
  const ReportView view = report();
  const ReportTable& table = view.tables.at(0);
  ASSERT_EQ(table.columns.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.columns[i].label, expected[i].first);
    const HeaderMatch match = match_header_alias(table.columns[i].label);
    EXPECT_EQ(match, (HeaderMatch{HeaderMatch::Type::Field, expected[i].second})) << expected[i].first;
  }
  EXPECT_EQ(table.columns[0].kind, ColumnKind::Date);
  EXPECT_EQ(table.columns[2].kind, ColumnKind::Money);
}

TEST_F(RecordsReportTest, AnEmptyPeriodGivesZerosAndTheNotes) {
  const ReportView view = report();
  EXPECT_EQ(stat_cells(view), (Stats{{"Kayıt sayısı", number("0")},
                                     {"Toplam gelir", money(0)},
                                     {"Toplam gider", money(0)}}));
  EXPECT_TRUE(view.tables.at(0).rows.empty());
  EXPECT_EQ(view.tables.at(0).row_count, 0u);
  EXPECT_EQ(view.tables.at(0).note, kTableNote);
  EXPECT_EQ(view.notes, std::vector<std::string>{std::string(kAccrualNote)});
}

TEST_F(RecordsReportTest, TheScreenShowsTheOldest300RecordsAndAFileAllOfThem) {
  testing::exec_or_throw(db(), "BEGIN");
  for (int i = 1; i <= 450; ++i) post(EntryKind::Expense, i <= 225 ? "2025-03-01" : "2025-03-31", book_.expense, book_.cash, i);
  testing::exec_or_throw(db(), "COMMIT");

  const ReportView screen = report();
  const ReportTable& shown = screen.tables.at(0);
  ASSERT_EQ(shown.rows.size(), 300u);
  EXPECT_EQ(shown.row_count, 450u);
  EXPECT_EQ(shown.rows.front().at(2), money(1));
  EXPECT_EQ(shown.rows.back().at(2), money(300));
  EXPECT_EQ(shown.note, kTableNote);
  EXPECT_EQ(screen.stats.at(0).value, number("450"));
  EXPECT_EQ(screen.stats.at(2).value, money(450 * 451 / 2));

  const ReportView file = report(false);
  ASSERT_EQ(file.tables.at(0).rows.size(), 450u);
  EXPECT_EQ(file.tables.at(0).rows.back().at(2), money(450));
  EXPECT_EQ(column(file.tables.at(0), 0).back(), day("2025-03-31"));
}

TEST_F(RecordsReportTest, AFileReadsItsRowsWhileItIsWrittenAndGetsTheRowsOfTheWholeDocument) {
  testing::exec_or_throw(db(), "BEGIN");
  for (int i = 1; i <= 1200; ++i) {
    const std::string date = i <= 600 ? "2025-03-02" : "2025-03-30";
    if (i % 7 == 0) {
      testing::post_lines(db(), book_.id, EntryKind::Expense, date,
                          {plain_line(book_.expense, 32'500), foreign_line(book_.foreign_cash, -32'500, -1'000, 32'500'000)});
    } else if (i % 3 == 0) {
      testing::post_lines(db(), book_.id, EntryKind::Income, date,
                          {plain_line(book_.bank, 100 * i), plain_line(book_.income, -100 * i)}, std::nullopt,
                          "satış " + std::to_string(i));
    } else {
      post(EntryKind::Expense, date, book_.expense, book_.cash, i);
    }
  }
  testing::exec_or_throw(db(), "COMMIT");
  const ReportRequest request = report_request("records", "2025-03-01", "2025-03-31");
  const ReportView held = report(false);
  const ReportView file = view_or_throw(build_report_for_file(db(), book_.id, request));

  // Nothing of the rows is held; they come as the file is written.
  const ReportTable& table = file.tables.at(0);
  EXPECT_TRUE(table.rows.empty());
  ASSERT_TRUE(table.streamed);
  EXPECT_EQ(table.streamed.count(), 1200u);
  EXPECT_EQ(table.row_count, 1200u);
  std::vector<ReportRow> read;
  ASSERT_TRUE(table.for_each_row([&](const ReportRow& row) -> Status {
    read.push_back(row);
    return {};
  }));
  EXPECT_EQ(read, held.tables.at(0).rows);
  ReportView rest = file;
  rest.tables[0].streamed = {};
  ReportView held_rest = held;
  held_rest.tables[0].rows.clear();
  EXPECT_EQ(rest, held_rest);
  EXPECT_EQ(render_report_file(db(), file, ExportFormat::Csv), render_report_file(db(), held, ExportFormat::Csv));

  // The screen's document holds its rows as ever.
  const ReportView screen = report();
  EXPECT_FALSE(screen.tables.at(0).streamed);
  EXPECT_EQ(screen.tables.at(0).rows.size(), 300u);
}

}  // namespace
}  // namespace ov
