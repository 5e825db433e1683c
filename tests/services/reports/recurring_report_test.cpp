// The recurring plan report: frequency and state wording of each item,
// expenses and income apart, and a document that follows only today.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "services/planning/recurring.h"
#include "services/reports/report_cell_checks.h"

namespace ov {
namespace {

using testing::blank;
using testing::column;
using testing::day;
using testing::money;
using testing::report_request;
using testing::text;
using testing::view_or_throw;

constexpr std::string_view kToday = "2025-06-30";

class RecurringReportTest : public testing::ReportBookTest {
 protected:
  std::int64_t item(std::string name, std::string unit, std::int64_t every, std::string_view start,
                    bool income = false) {
    RecurringInput input;
    input.income = income;
    input.name = std::move(name);
    input.amount = "1.250,50";
    input.category_id = income ? book_.income.id : book_.expense.id;
    input.account_id = book_.cash.id;
    input.unit = std::move(unit);
    input.every = every;
    input.start_date = testing::date_of(start);
    const auto created = create_recurring_item(db(), book_.id, input, testing::date_of(kToday));
    if (!created) throw std::runtime_error(created.error().one_line());
    return created->id;
  }
  void set_status(std::int64_t id, std::string_view status) {
    testing::exec_or_throw(db(), "UPDATE recurring_items SET status = '" + std::string(status) +
                                     "' WHERE id = " + std::to_string(id));
  }
  ReportView report(std::optional<std::string_view> from = std::nullopt,
                    std::optional<std::string_view> to = std::nullopt) {
    return view_or_throw(build(report_request("recurring", from, to, kToday)));
  }
};

TEST_F(RecurringReportTest, ABookWithoutItemsGivesTwoEmptyTablesAndTheNote) {
  const ReportView view = report();
  EXPECT_EQ(view.title, "Düzenli gelir ve giderler");
  EXPECT_EQ(view.period, "30.06.2025 itibarıyla");
  EXPECT_TRUE(view.stats.empty());
  EXPECT_TRUE(view.charts.empty());
  ASSERT_EQ(view.tables.size(), 2u);
  EXPECT_EQ(view.tables[0].title, "Düzenli giderler");
  EXPECT_EQ(view.tables[1].title, "Düzenli gelirler");
  for (const ReportTable& table : view.tables) {
    EXPECT_EQ(testing::column_labels(table), (std::vector<std::string>{"Ad", "Kategori", "Hesap", "Tutar", "Sıklık",
                                                                       "Sıradaki tarih", "Durum"}));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.row_count, 0u);
    EXPECT_FALSE(table.total);
  }
  ASSERT_EQ(view.notes.size(), 1u);
  EXPECT_TRUE(view.notes[0].starts_with("Bu liste PLANDIR: "));
}

TEST_F(RecurringReportTest, FrequencyWording) {
  struct Case {
    std::string unit;
    std::int64_t every;
    std::string_view words;
  };
  const std::vector<Case> cases = {{"DAY", 1, "Her gün"},   {"DAY", 10, "10 günde bir"}, {"WEEK", 1, "Her hafta"},
                                   {"WEEK", 2, "2 haftada bir"}, {"MONTH", 1, "Her ay"}, {"MONTH", 3, "3 ayda bir"},
                                   {"YEAR", 1, "Her yıl"},   {"YEAR", 2, "2 yılda bir"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    item("Kalem " + std::to_string(i), cases[i].unit, cases[i].every, "2025-07-10");
  }
  const ReportView view = report();
  const ReportTable& expenses = view.tables.at(0);
  ASSERT_EQ(expenses.rows.size(), cases.size());
  for (const ReportRow& row : expenses.rows) {
    const std::size_t index = std::stoul(row.at(0).text.substr(std::string("Kalem ").size()));
    EXPECT_EQ(row.at(4), text(cases.at(index).words)) << cases[index].unit << " " << cases[index].every;
  }
}

TEST_F(RecurringReportTest, RowsCarryTheItemAndItsState) {
  item("Kira", "MONTH", 1, "2025-06-05");         // one date already due
  item("Aidat", "MONTH", 1, "2025-07-05");                                 // nothing due yet
  const std::int64_t paused = item("Spor", "MONTH", 1, "2025-07-01");
  set_status(paused, "PAUSED");
  const std::int64_t ended = item("Dergi", "MONTH", 1, "2025-07-01");
  set_status(ended, "ENDED");
  const std::int64_t done = item("Tek sefer", "YEAR", 1, "2025-01-10");
  testing::exec_or_throw(db(), "UPDATE recurring_items SET end_date = '2025-01-10' WHERE id = " + std::to_string(done));
  testing::exec_or_throw(db(),
                         "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped) VALUES (" +
                             std::to_string(book_.id) + ", " + std::to_string(done) + ", '2025-01-10', 1)");
  item("Maaş", "MONTH", 1, "2025-07-15", true);

  const ReportView view = report();
  const ReportTable& expenses = view.tables.at(0);
  // In the list's order, whatever it is; each with its state.
  const std::vector<RecurringView> list = load_recurring_list(db(), book_.id, testing::date_of(kToday)).value();
  std::vector<ReportCell> names;
  for (const RecurringView& listed : list) {
    if (!listed.income) names.push_back(text(listed.name));
  }
  EXPECT_EQ(column(expenses, 0), names);
  std::map<std::string, ReportCell> states;
  for (const ReportRow& row : expenses.rows) states.emplace(row.at(0).text, row.at(6));
  EXPECT_EQ(states, (std::map<std::string, ReportCell>{{"Kira", text("Tarihi geldi")},
                                                       {"Aidat", text("Sürüyor")},
                                                       {"Tek sefer", text("Bitti")},
                                                       {"Spor", text("Durduruldu")},
                                                       {"Dergi", text("Sonlandırıldı")}}));
  ASSERT_EQ(expenses.rows.at(0).at(0), text("Kira"));
  EXPECT_EQ(expenses.rows.at(0), (ReportRow{text("Kira"), text("Market"), text("Kasa"), money(125'050),
                                            text("Her ay"), day("2025-06-05"), text("Tarihi geldi")}));
  for (const ReportRow& row : expenses.rows) {
    if (row.at(0) == text("Tek sefer")) {
      EXPECT_EQ(row.at(5), blank());
    }
  }
  EXPECT_EQ(expenses.row_count, 5u);
  EXPECT_EQ(view.tables.at(1).rows,
            (std::vector<ReportRow>{{text("Maaş"), text("Maaş"), text("Kasa"), money(125'050), text("Her ay"),
                                     day("2025-07-15"), text("Sürüyor")}}));

  // The plan is a state of today: a period changes nothing.
  EXPECT_EQ(report("2024-01-01", "2024-01-31"), view);
}

}  // namespace
}  // namespace ov
