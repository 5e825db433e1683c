// Activity and goal repository: activity rows with output totals bounded by a
// period, outputs and goals written and read back, and the pull readers of
// the activity services' own entry, totals and output statements.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "storage/db.h"
#include "storage/repo/activities_goals.h"
#include "storage/statement.h"
#include "repo_rows.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::file_time_beyond_2999;
using testing::file_time_of;
using testing::FixtureBook;
using testing::insert_test_account;
using testing::post_test_entry;
using testing::pull_rows;
using testing::query_int;
using testing::query_text;
using testing::TestDatabase;
using testing::two_line_draft;

// The activity services' own statements, as they run them.
constexpr std::string_view kEntriesOfActivity =
    "SELECT e.id, e.date, e.kind, e.description, MIN(a.name), a.type,\n"
    "       SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount ELSE l.amount END)\n"
    "  FROM entry_lines l\n"
    "  JOIN entries e ON e.id = l.entry_id\n"
    "  JOIN accounts a ON a.id = l.account_id\n"
    " WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id = ?2\n"
    "   AND a.type IN ('INCOME', 'EXPENSE')\n"
    "   AND (?4 IS NULL OR l.entry_date >= ?4) AND (?5 IS NULL OR l.entry_date <= ?5)\n"
    " GROUP BY e.id, a.type\n"
    " ORDER BY e.date DESC, e.id DESC LIMIT ?3";
constexpr std::string_view kTotalsPerActivity =
    "SELECT l.activity_id,\n"
    "       COALESCE(SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount END), 0),\n"
    "       COALESCE(SUM(CASE WHEN a.type = 'EXPENSE' THEN l.amount END), 0),\n"
    "       COUNT(DISTINCT l.entry_id)\n"
    "  FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    " WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id IS NOT NULL\n"
    "   AND a.type IN ('INCOME', 'EXPENSE')\n"
    "   AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    " GROUP BY l.activity_id";
constexpr std::string_view kOutputsOfActivity =
    "SELECT id, date, quantity_micro, note FROM activity_outputs\n"
    " WHERE activity_id = ?1\n"
    "   AND (?2 IS NULL OR date >= ?2) AND (?3 IS NULL OR date <= ?3)\n"
    " ORDER BY date DESC, id DESC";

std::int64_t insert_activity(Connection& c, std::int64_t book_id, std::string_view kind, std::string_view name,
                             std::string_view extra_columns = "", std::string_view extra_values = "") {
  exec_or_throw(c, "INSERT INTO activities (book_id, kind, name, created_at" + std::string(extra_columns) +
                       ") VALUES (" + std::to_string(book_id) + ", '" + std::string(kind) + "', '" + std::string(name) +
                       "', '2025-01-01T00:00:00Z'" + std::string(extra_values) + ")");
  return c.last_insert_rowid();
}

void insert_output(Connection& c, std::int64_t book_id, std::int64_t activity_id, std::string_view date,
                   std::int64_t quantity_micro) {
  exec_or_throw(c, "INSERT INTO activity_outputs (book_id, activity_id, date, quantity_micro, created_at) VALUES (" +
                       std::to_string(book_id) + ", " + std::to_string(activity_id) + ", '" + std::string(date) +
                       "', " + std::to_string(quantity_micro) + ", '2025-01-01T00:00:00Z')");
}

ActivityPeriod period(std::optional<std::string_view> from, std::optional<std::string_view> to) {
  ActivityPeriod p;
  if (from) p.from = date_of(*from);
  if (to) p.to = date_of(*to);
  return p;
}

class ActivityRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);
};

TEST_F(ActivityRepoTest, PeriodParamsGiveDateTextsAndLeaveAbsentBoundsAbsent) {
  EXPECT_EQ(period_params(period("2025-03-01", "2025-03-31")),
            std::make_pair(std::optional<std::string>("2025-03-01"), std::optional<std::string>("2025-03-31")));
  EXPECT_EQ(period_params(period(std::nullopt, "2025-12-31")),
            std::make_pair(std::optional<std::string>(), std::optional<std::string>("2025-12-31")));
  EXPECT_EQ(period_params(ActivityPeriod{}),
            std::make_pair(std::optional<std::string>(), std::optional<std::string>()));
}

TEST_F(ActivityRepoTest, OutputTotalCountsOnlyOutputsInsideThePeriodWithBoundsIncluded) {
  const std::int64_t herd = insert_activity(c, book.id, "HERD", "Sürü");
  insert_output(c, book.id, herd, "2025-03-01", 2'500'000);
  insert_output(c, book.id, herd, "2025-03-15", 1'000'000);
  insert_output(c, book.id, herd, "2025-04-01", 4'000'000);

  struct Case {
    std::optional<std::string_view> from;
    std::optional<std::string_view> to;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 7'500'000},
      {"2025-03-01", "2025-03-15", 3'500'000},
      {"2025-03-15", "2025-03-15", 1'000'000},
      {"2025-03-02", "2025-03-14", std::nullopt},  // nothing inside: absent, not 0
      {"2025-04-01", std::nullopt, 4'000'000},
      {std::nullopt, "2025-03-01", 2'500'000},
      {"2026-01-01", std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from.value_or("-")) + ".." + std::string(k.to.value_or("-")));
    const ActivityPeriod p = period(k.from, k.to);
    const Result<Activity> loaded = load_activity(c, book.id, herd, p);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().code;
    EXPECT_EQ(loaded->output_quantity_micro, k.expected);
    const Result<std::vector<Activity>> listed = query_activities(c, book.id, p);
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);  // the period never hides the activity
    EXPECT_EQ(listed->front().output_quantity_micro, k.expected);
  }
}

TEST_F(ActivityRepoTest, ActivityWithoutOutputsHasNoTotal) {
  const std::int64_t job = insert_activity(c, book.id, "JOB", "Boya işi");
  const Result<Activity> loaded = load_activity(c, book.id, job, ActivityPeriod{});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->output_quantity_micro, std::nullopt);
}

TEST_F(ActivityRepoTest, EveryColumnIsReadIntoItsField) {
  exec_or_throw(c, "INSERT INTO parties (book_id, name, created_at) VALUES (" + std::to_string(book.id) +
                       ", 'Ahmet', '2025-01-01T00:00:00Z')");
  const std::int64_t party = c.last_insert_rowid();
  const std::int64_t parent = insert_activity(c, book.id, "PROJECT", "Çiftlik");
  const std::int64_t field = insert_activity(
      c, book.id, "FIELD", "Kuzey tarlası",
      ", parent_id, start_date, end_date, measure_micro, measure_unit, archived_at, note, party_id, ownership, "
      "season, output_unit, agreed_amount",
      ", " + std::to_string(parent) +
          ", '2025-02-01', '2025-09-30', 12500000, 'dönüm', '2025-10-01T08:00:00Z', "
          "'Sulama var', " +
          std::to_string(party) + ", 'RENTED', '2025 yazı', 'kg', 1500000");
  insert_output(c, book.id, field, "2025-08-10", 3'000'000);

  const Result<Activity> loaded = load_activity(c, book.id, field, ActivityPeriod{});
  ASSERT_TRUE(loaded.has_value()) << loaded.error().code;
  Activity expected;
  expected.id = field;
  expected.parent_id = parent;
  expected.kind = "FIELD";
  expected.name = "Kuzey tarlası";
  expected.start_date = date_of("2025-02-01");
  expected.end_date = date_of("2025-09-30");
  expected.measure_micro = 12'500'000;
  expected.archived = true;
  expected.note = "Sulama var";
  expected.party_id = party;
  expected.ownership = "RENTED";
  expected.season = "2025 yazı";
  expected.output_quantity_micro = 3'000'000;
  expected.output_unit = "kg";
  expected.agreed_amount = 1'500'000;
  EXPECT_EQ(*loaded, expected);

  const Result<Activity> bare = load_activity(c, book.id, parent, ActivityPeriod{});
  ASSERT_TRUE(bare.has_value());
  Activity plain;
  plain.id = parent;
  plain.kind = "PROJECT";
  plain.name = "Çiftlik";
  EXPECT_EQ(*bare, plain);
}

TEST_F(ActivityRepoTest, QueryListsEveryActivityOfTheBookArchivedIncludedByIdentifier) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t a =
      insert_activity(c, book.id, "SEASON", "2024 sezonu", ", archived_at", ", '2025-01-05T00:00:00Z'");
  insert_activity(c, other.id, "JOB", "Başka defter");
  const std::int64_t b = insert_activity(c, book.id, "CHANNEL", "Pazar yeri");
  const std::int64_t d = insert_activity(c, book.id, "OTHER", "Diğer");

  const Result<std::vector<Activity>> listed = query_activities(c, book.id, period("2030-01-01", "2030-12-31"));
  ASSERT_TRUE(listed.has_value());
  std::vector<std::int64_t> ids;
  for (const Activity& activity : *listed) ids.push_back(activity.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{a, b, d}));
  EXPECT_TRUE(listed->front().archived);
  EXPECT_FALSE(listed->back().archived);
}

TEST_F(ActivityRepoTest, LoadOfAnotherBooksOrMissingActivityIsNotFound) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t foreign = insert_activity(c, other.id, "JOB", "Başka defter");
  for (const std::int64_t id : {foreign, foreign + 100}) {
    const Result<Activity> loaded = load_activity(c, book.id, id, ActivityPeriod{});
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), AppError::business_rule("activity_not_found"));
  }
}

TEST_F(ActivityRepoTest, DamagedActivityRowFailsTheWholeList) {
  insert_activity(c, book.id, "JOB", "Sağlam");
  struct Case {
    std::string columns;
    std::string values;
    std::string code;
  };
  const std::vector<Case> cases = {
      {", start_date", ", '2025-02-30'", "invalid_date"},
      {", end_date", ", '31.12.2025'", "invalid_date"},
      {", note", ", CAST(X'C328' AS TEXT)", "database_error"},  // invalid UTF-8
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.values);
    exec_or_throw(c, "SAVEPOINT damaged");
    const std::int64_t bad = insert_activity(c, book.id, "JOB", "Bozuk", k.columns, k.values);
    const Result<std::vector<Activity>> listed = query_activities(c, book.id, ActivityPeriod{});
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().code, k.code);
    const Result<Activity> loaded = load_activity(c, book.id, bad, ActivityPeriod{});
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().code, k.code);
    exec_or_throw(c, "ROLLBACK TO damaged; RELEASE damaged");
  }
}

TEST_F(ActivityRepoTest, OutputIsStoredWithItsNoteUnchangedAndTheClocksTime) {
  const std::int64_t herd = insert_activity(c, book.id, "HERD", "Sürü");
  const FixedClock clock(file_time_of("2025-06-01T07:30:00Z"));
  const Result<std::int64_t> id =
      insert_activity_output(c, book.id, herd, date_of("2025-05-31"), 42'000'000, std::string("  sabah sütü  "), clock);
  ASSERT_TRUE(id.has_value()) << id.error().code;
  const std::string where = " FROM activity_outputs WHERE id = " + std::to_string(*id);
  EXPECT_EQ(query_int(c, "SELECT book_id" + where), book.id);
  EXPECT_EQ(query_int(c, "SELECT activity_id" + where), herd);
  EXPECT_EQ(query_text(c, "SELECT date" + where), "2025-05-31");
  EXPECT_EQ(query_int(c, "SELECT quantity_micro" + where), 42'000'000);
  EXPECT_EQ(query_text(c, "SELECT note" + where), "  sabah sütü  ");
  EXPECT_EQ(query_text(c, "SELECT created_at" + where), "2025-06-01T07:30:00Z");

  const Result<std::int64_t> bare = insert_activity_output(c, book.id, herd, date_of("2025-06-01"), 1, std::nullopt);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(query_text(c, "SELECT note FROM activity_outputs WHERE id = " + std::to_string(*bare)), "<NULL>");
}

TEST_F(ActivityRepoTest, OutputInsertFailuresWriteNothing) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t herd = insert_activity(c, book.id, "HERD", "Sürü");
  const std::int64_t foreign = insert_activity(c, other.id, "HERD", "Başka sürü");
  const FixedClock late(file_time_beyond_2999());
  struct Case {
    std::string name;
    std::int64_t activity;
    std::int64_t quantity;
    const Clock* clock;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"activity of another book", foreign, 1'000'000, &system_clock(), "foreign_key_violation"},
      {"no such activity", herd + 100, 1'000'000, &system_clock(), "foreign_key_violation"},
      {"zero quantity", herd, 0, &system_clock(), "constraint_violation"},
      {"negative quantity", herd, -5, &system_clock(), "constraint_violation"},
      {"clock beyond 2999", herd, 1'000'000, &late, "invalid_date"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result<std::int64_t> id =
        insert_activity_output(c, book.id, k.activity, date_of("2025-05-01"), k.quantity, std::nullopt, *k.clock);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().code, k.code);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM activity_outputs"), 0);
  }
}

TEST_F(ActivityRepoTest, GoalNameIsStoredWithoutWhiteSpaceAtEitherEnd) {
  struct Case {
    std::string given;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"  Tatil  ", "Tatil"},
      {"\u00a0Yeni araba\u3000", "Yeni araba"},  // non-breaking and ideographic spaces
      {"\t Ev \n", "Ev"},
      {"Okul  harçları", "Okul  harçları"},  // inner spaces stay
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.given);
    const AccountRef account = insert_test_account(c, book.id, AccountSubtype::Bank, "Hedef " + std::to_string(++n));
    const Result<std::int64_t> id = insert_goal(c, book.id, account.id, k.given, 500'000, std::nullopt);
    ASSERT_TRUE(id.has_value()) << id.error().code;
    EXPECT_EQ(query_text(c, "SELECT name FROM savings_goals WHERE id = " + std::to_string(*id)), k.stored);
  }
}

TEST_F(ActivityRepoTest, GoalsReadBackByIdentifierForTheBookOnly) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const AccountRef holiday = insert_test_account(c, book.id, AccountSubtype::Bank, "Tatil hesabı");
  const AccountRef car = insert_test_account(c, book.id, AccountSubtype::Bank, "Araba hesabı");
  const FixedClock clock(file_time_of("2025-01-02T03:04:05Z"));
  const std::int64_t first =
      insert_goal(c, book.id, holiday.id, "Tatil", 2'000'000, date_of("2025-07-01"), clock).value();
  ASSERT_TRUE(insert_goal(c, other.id, other.bank.id, "Başka", 1'000, std::nullopt).has_value());
  const std::int64_t second = insert_goal(c, book.id, car.id, "Araba", 50'000'000, std::nullopt).value();
  EXPECT_EQ(query_text(c, "SELECT created_at FROM savings_goals WHERE id = " + std::to_string(first)),
            "2025-01-02T03:04:05Z");

  const Result<std::vector<SavingsGoal>> goals = query_goals(c, book.id);
  ASSERT_TRUE(goals.has_value());
  const std::vector<SavingsGoal> expected = {
      {first, holiday.id, "Tatil", 2'000'000, date_of("2025-07-01")},
      {second, car.id, "Araba", 50'000'000, std::nullopt},
  };
  EXPECT_EQ(*goals, expected);
}

TEST_F(ActivityRepoTest, GoalInsertFailuresWriteNothing) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  ASSERT_TRUE(insert_goal(c, book.id, book.bank.id, "Birikim", 100'000, std::nullopt).has_value());
  const FixedClock late(file_time_beyond_2999());
  struct Case {
    std::string name;
    std::int64_t account;
    std::int64_t target;
    const Clock* clock;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"second goal on one account", book.bank.id, 200'000, &system_clock(), "already_exists"},
      {"account of another book", other.cash.id, 200'000, &system_clock(), "foreign_key_violation"},
      {"zero target", book.cash.id, 0, &system_clock(), "constraint_violation"},
      {"clock beyond 2999", book.cash.id, 200'000, &late, "invalid_date"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result<std::int64_t> id = insert_goal(c, book.id, k.account, "Hedef", k.target, std::nullopt, *k.clock);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().code, k.code);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM savings_goals"), 1);
  }
  EXPECT_EQ(query_int(c, "SELECT target FROM savings_goals"), 100'000);
}

TEST_F(ActivityRepoTest, DamagedGoalDateFailsTheList) {
  ASSERT_TRUE(insert_goal(c, book.id, book.bank.id, "Birikim", 100'000, date_of("2025-01-31")).has_value());
  exec_or_throw(c, "UPDATE savings_goals SET target_date = '2025-02-29'");
  const Result<std::vector<SavingsGoal>> goals = query_goals(c, book.id);
  ASSERT_FALSE(goals.has_value());
  EXPECT_EQ(goals.error(), AppError::invalid_date());
}

class ActivityReaderTest : public ActivityRepoTest {
 protected:
  // An entry whose every line carries the activity.
  std::int64_t post_on_activity(EntryKind kind, std::string_view date, const AccountRef& debit,
                                const AccountRef& credit, Amount amount, std::int64_t activity,
                                std::optional<std::string> description = std::nullopt) {
    EntryDraft draft = two_line_draft(kind, date_of(date), debit, credit, amount);
    draft.description = std::move(description);
    for (Line& line : draft.lines) line.activity_id = activity;
    return post_test_entry(c, book.id, draft);
  }
};

TEST_F(ActivityReaderTest, EntryRowsAreConvertedWithIncomeFlagAndPositiveAmounts) {
  const std::int64_t field = insert_activity(c, book.id, "FIELD", "Tarla");
  const std::int64_t sale =
      post_on_activity(EntryKind::Income, "2025-07-10", book.cash, book.income, 90'000, field, "Buğday satışı");
  const std::int64_t seed = post_on_activity(EntryKind::Expense, "2025-03-05", book.expense, book.cash, 25'000, field);

  Statement statement = c.prepare(kEntriesOfActivity).value();
  statement.bind_int64(1, book.id).bind_int64(2, field).bind_int64(3, 200).bind_null(4).bind_null(5);
  const Result<std::vector<ActivityEntryRow>> rows = pull_rows<ActivityEntryRow>(statement, read_activity_entry_row);
  ASSERT_TRUE(rows.has_value()) << rows.error().code;
  const std::vector<ActivityEntryRow> expected = {
      {sale, date_of("2025-07-10"), EntryKind::Income, "Buğday satışı", "Maaş", true, 90'000},
      {seed, date_of("2025-03-05"), EntryKind::Expense, std::nullopt, "Market", false, 25'000},
  };
  EXPECT_EQ(*rows, expected);
}

TEST_F(ActivityReaderTest, EntryRowWithDamagedDateOrKindFails) {
  struct Case {
    std::string row;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"SELECT 1, '2025-13-01', 'INCOME', NULL, 'Maaş', 'INCOME', 5", "invalid_date"},
      {"SELECT 1, '2025-01-01', 'GELIR', NULL, 'Maaş', 'INCOME', 5", "invalid_entry_kind"},
      {"SELECT 1, '2025-01-01', 'INCOME', NULL, NULL, 'INCOME', 5", "database_error"},
      {"SELECT 1, '2025-01-01', 'INCOME', NULL, 'Maaş', 'INCOME', '5'", "database_error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    Statement statement = c.prepare(k.row).value();
    const Result<std::optional<ActivityEntryRow>> row = read_activity_entry_row(statement);
    ASSERT_FALSE(row.has_value());
    EXPECT_EQ(row.error().code, k.code);
  }
}

TEST_F(ActivityReaderTest, TotalsRowsCarryIncomeExpenseAndDistinctEntries) {
  const std::int64_t field = insert_activity(c, book.id, "FIELD", "Tarla");
  const std::int64_t herd = insert_activity(c, book.id, "HERD", "Sürü");
  post_on_activity(EntryKind::Income, "2025-07-10", book.cash, book.income, 90'000, field);
  post_on_activity(EntryKind::Expense, "2025-03-05", book.expense, book.cash, 25'000, field);
  post_on_activity(EntryKind::Expense, "2025-03-06", book.expense, book.cash, 5'000, herd);

  Statement statement = c.prepare(std::string(kTotalsPerActivity) + " ORDER BY l.activity_id").value();
  statement.bind_int64(1, book.id).bind_null(2).bind_null(3);
  const Result<std::vector<ActivityTotalsRow>> rows = pull_rows<ActivityTotalsRow>(statement, read_activity_totals_row);
  ASSERT_TRUE(rows.has_value()) << rows.error().code;
  const std::vector<ActivityTotalsRow> expected = {{field, 90'000, 25'000, 2}, {herd, 0, 5'000, 1}};
  EXPECT_EQ(*rows, expected);
}

TEST_F(ActivityReaderTest, OutputRowsComeNewestFirstWithinThePeriod) {
  const std::int64_t herd = insert_activity(c, book.id, "HERD", "Sürü");
  insert_output(c, book.id, herd, "2025-03-01", 1'000'000);
  insert_output(c, book.id, herd, "2025-03-02", 2'000'000);
  insert_output(c, book.id, herd, "2025-03-02", 3'000'000);
  insert_output(c, book.id, herd, "2025-05-01", 4'000'000);
  exec_or_throw(c, "UPDATE activity_outputs SET note = 'akşam' WHERE quantity_micro = 3000000");

  Statement statement = c.prepare(kOutputsOfActivity).value();
  statement.bind_int64(1, herd).bind_text(2, "2025-03-01").bind_text(3, "2025-03-31");
  const Result<std::vector<ActivityOutput>> rows = pull_rows<ActivityOutput>(statement, read_activity_output_row);
  ASSERT_TRUE(rows.has_value()) << rows.error().code;
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].quantity_micro, 3'000'000);
  EXPECT_EQ((*rows)[0].note, "akşam");
  EXPECT_EQ((*rows)[1].quantity_micro, 2'000'000);
  EXPECT_EQ((*rows)[1].note, std::nullopt);
  EXPECT_EQ((*rows)[2].date, date_of("2025-03-01"));

  exec_or_throw(c, "UPDATE activity_outputs SET date = '2025-03-32' WHERE quantity_micro = 2000000");
  statement.reset();
  statement.bind_int64(1, herd).bind_null(2).bind_null(3);
  const Result<std::vector<ActivityOutput>> damaged = pull_rows<ActivityOutput>(statement, read_activity_output_row);
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error(), AppError::invalid_date());
}

}  // namespace
}  // namespace ov
