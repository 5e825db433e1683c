// Budget, card-cycle and recurring repository: the limit in force for a month,
// remembered card days, recurring items written and read back, and linking an
// occurrence to its entry exactly once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"
#include "repo_rows.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::file_time_beyond_2999;
using testing::file_time_of;
using testing::insert_test_account;
using testing::post_test_expense;
using testing::query_int;
using testing::read_rows;
using testing::query_text;

// The planning services' occurrence query, as they run it.
constexpr std::string_view kOccurrenceQuery =
    "SELECT o.due_date, o.entry_id, e.status, e.date,\n"
    "       (SELECT SUM(l.amount) FROM entry_lines l\n"
    "         WHERE l.entry_id = e.id AND l.amount > 0),\n"
    "       o.skipped, o.amount\n"
    "  FROM recurring_occurrences o\n"
    "  LEFT JOIN entries e ON e.id = o.entry_id\n"
    " WHERE o.recurring_id = ?1\n"
    " ORDER BY o.due_date";

constexpr std::string_view kCardCycleQuery =
    "SELECT valid_until, statement_day, due_day FROM card_cycles WHERE account_id = ?1 ORDER BY valid_until";

class PlanningRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);

  std::int64_t budget_rows() { return query_int(c, "SELECT COUNT(*) FROM budget_months"); }
};

// --- budgets ----------------------------------------------------------------

TEST_F(PlanningRepoTest, SettingAMonthTwiceReplacesItsRow) {
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-03", 50'000).has_value());
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-03", 70'000).has_value());
  EXPECT_EQ(budget_rows(), 1);
  EXPECT_EQ(query_int(c, "SELECT amount FROM budget_months"), 70'000);

  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-03", std::nullopt).has_value());
  EXPECT_EQ(budget_rows(), 1);
  EXPECT_EQ(query_text(c, "SELECT amount FROM budget_months"), "<NULL>");

  // The overall budget of the same month is a row of its own, replaced the same way.
  ASSERT_TRUE(set_budget_month(c, book.id, std::nullopt, "2025-03", 10'000).has_value());
  ASSERT_TRUE(set_budget_month(c, book.id, std::nullopt, "2025-03", 20'000).has_value());
  EXPECT_EQ(budget_rows(), 2);
  EXPECT_EQ(query_int(c, "SELECT amount FROM budget_months WHERE category_id IS NULL"), 20'000);
}

TEST_F(PlanningRepoTest, LimitHoldsFromItsMonthUntilTheNextRowOfTheCategory) {
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-01", 100'000).has_value());
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-04", std::nullopt).has_value());
  struct Case {
    std::string month;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"2024-12", std::nullopt}, {"2025-01", 100'000},      {"2025-02", 100'000},
      {"2025-03", 100'000},      {"2025-04", std::nullopt}, {"2026-01", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.month);
    const Result<std::optional<std::int64_t>> amount = effective_budget_amount(c, book.id, book.expense.id, k.month);
    ASSERT_TRUE(amount.has_value()) << amount.error().code;
    EXPECT_EQ(*amount, k.expected);
  }
}

TEST_F(PlanningRepoTest, ChangingALimitFromAMonthOnKeepsEarlierMonths) {
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-01", 100'000).has_value());
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-06", 150'000).has_value());
  EXPECT_EQ(effective_budget_amount(c, book.id, book.expense.id, "2025-05").value(), 100'000);
  EXPECT_EQ(effective_budget_amount(c, book.id, book.expense.id, "2025-06").value(), 150'000);
  EXPECT_EQ(effective_budget_amount(c, book.id, book.expense.id, "2030-12").value(), 150'000);
}

TEST_F(PlanningRepoTest, OverallBudgetAndCategoriesAreFoundSeparately) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const AccountRef rent = insert_test_account(c, book.id, AccountSubtype::ExpenseCategory, "Kira");
  ASSERT_TRUE(set_budget_month(c, book.id, std::nullopt, "2025-01", 500'000).has_value());
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-02", 200'000).has_value());
  ASSERT_TRUE(set_budget_month(c, other.id, std::nullopt, "2025-01", 999'000).has_value());

  const Result<std::vector<BudgetLimit>> in_force = effective_budgets(c, book.id, "2025-03");
  ASSERT_TRUE(in_force.has_value());
  const std::vector<BudgetLimit> expected = {{std::nullopt, 500'000}, {book.expense.id, 200'000}};
  EXPECT_EQ(*in_force, expected);

  struct Case {
    std::string name;
    std::optional<std::int64_t> category;
    std::string month;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"overall", std::nullopt, "2025-03", 500'000},
      {"category", book.expense.id, "2025-03", 200'000},
      {"overall before the category's row", std::nullopt, "2025-01", 500'000},
      {"category before its row", book.expense.id, "2025-01", std::nullopt},
      {"category without rows", rent.id, "2025-03", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(effective_budget_amount(c, book.id, k.category, k.month).value(), k.expected);
  }
  // Only the category's own limit: never the overall one standing in for it.
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-02", std::nullopt).has_value());
  EXPECT_EQ(effective_budget_amount(c, book.id, book.expense.id, "2025-03").value(), std::nullopt);
  EXPECT_EQ(effective_budget_amount(c, book.id, std::nullopt, "2025-03").value(), 500'000);
}

TEST_F(PlanningRepoTest, MonthExistsAlsoForARowWithoutAmount) {
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-04", std::nullopt).has_value());
  struct Case {
    std::optional<std::int64_t> category;
    std::string month;
    bool expected;
  };
  const std::vector<Case> cases = {
      {book.expense.id, "2025-04", true},
      {book.expense.id, "2025-05", false},
      {std::nullopt, "2025-04", false},
      {book.income.id, "2025-04", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.month);
    EXPECT_EQ(budget_month_exists(c, book.id, k.category, k.month).value(), k.expected);
  }
}

TEST_F(PlanningRepoTest, FailedInsertInsideAUnitOfWorkKeepsTheRowItWouldHaveReplaced) {
  ASSERT_TRUE(set_budget_month(c, book.id, book.expense.id, "2025-03", 50'000).has_value());
  const Status status =
      unit_of_work(c, [&] { return set_budget_month(c, book.id, book.expense.id, "2025-03", 0); });
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, "constraint_violation");
  EXPECT_EQ(budget_rows(), 1);
  EXPECT_EQ(query_int(c, "SELECT amount FROM budget_months"), 50'000);

  const Status malformed = set_budget_month(c, book.id, book.expense.id, "2025-3", 10);
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error().code, "constraint_violation");
}

// --- card cycles ------------------------------------------------------------

TEST_F(PlanningRepoTest, CardCycleForTheSameAccountAndDateKeepsTheFirstRow) {
  ASSERT_TRUE(insert_card_cycle(c, book.id, book.card.id, date_of("2025-03-31"), 15, 25).has_value());
  ASSERT_TRUE(insert_card_cycle(c, book.id, book.card.id, date_of("2025-03-31"), 20, 30).has_value());
  ASSERT_TRUE(insert_card_cycle(c, book.id, book.card.id, date_of("2025-01-31"), 10, std::nullopt).has_value());

  Statement statement = c.prepare(kCardCycleQuery).value();
  statement.bind_int64(1, book.card.id);
  const Result<std::vector<StoredCardCycle>> cycles = read_rows<StoredCardCycle>(statement, read_card_cycle_row);
  ASSERT_TRUE(cycles.has_value()) << cycles.error().code;
  const std::vector<StoredCardCycle> expected = {
      {date_of("2025-01-31"), 10, std::nullopt},
      {date_of("2025-03-31"), 15, 25},
  };
  EXPECT_EQ(*cycles, expected);
}

TEST_F(PlanningRepoTest, CardCycleThatCannotBeStoredFailsInsteadOfVanishing) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  struct Case {
    std::string name;
    std::int64_t account;
    std::uint8_t statement_day;
    std::optional<std::uint8_t> due_day;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"statement day 0", book.card.id, 0, 10, "constraint_violation"},
      {"statement day 32", book.card.id, 32, 10, "constraint_violation"},
      {"due day 0", book.card.id, 15, 0, "constraint_violation"},
      {"due day 255", book.card.id, 15, 255, "constraint_violation"},
      {"account of another book", other.card.id, 15, 25, "foreign_key_violation"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Status status = insert_card_cycle(c, book.id, k.account, date_of("2025-03-31"), k.statement_day, k.due_day);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().code, k.code);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM card_cycles"), 0);
  }
  // The edges of the range are days like any other.
  EXPECT_TRUE(insert_card_cycle(c, book.id, book.card.id, date_of("2025-03-31"), 31, 1).has_value());
  EXPECT_TRUE(insert_card_cycle(c, book.id, book.card.id, date_of("2025-04-30"), 1, 31).has_value());
}

TEST_F(PlanningRepoTest, CardCycleRowOutsideItsFieldsFailsTheRead) {
  struct Case {
    std::string row;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"SELECT '2025-02-30', 15, 25", "invalid_date"},
      {"SELECT '2025-02-28', 256, 25", "database_error"},
      {"SELECT '2025-02-28', -1, 25", "database_error"},
      {"SELECT '2025-02-28', 15, 300", "database_error"},
      {"SELECT '2025-02-28', '15', 25", "database_error"},
      {"SELECT '2025-02-28', NULL, 25", "database_error"},
      {"SELECT NULL, 15, 25", "database_error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    Statement statement = c.prepare(k.row).value();
    ASSERT_TRUE(statement.step().value());
    const Result<StoredCardCycle> cycle = read_card_cycle_row(statement);
    ASSERT_FALSE(cycle.has_value());
    EXPECT_EQ(cycle.error().code, k.code);
  }
  Statement statement = c.prepare("SELECT '2025-02-28', 255, NULL").value();
  ASSERT_TRUE(statement.step().value());
  EXPECT_EQ(read_card_cycle_row(statement).value(), (StoredCardCycle{date_of("2025-02-28"), 255, std::nullopt}));
}

// --- recurring items --------------------------------------------------------

class RecurringRepoTest : public PlanningRepoTest {
 protected:
  RecurringItemValues rent_values() {
    RecurringItemValues values;
    values.name = "  Kira\u00a0";
    values.amount = 1'500'000;
    values.category_id = book.expense.id;
    values.account_id = book.bank.id;
    values.unit = "MONTH";
    values.every = 1;
    values.anchor_date = date_of("2025-01-31");
    values.active_from = date_of("2025-02-01");
    values.end_date = date_of("2025-12-31");
    values.auto_post = true;
    values.note = " ev sahibi ";
    return values;
  }

  std::int64_t insert_rent(const FixtureBook& owner) {
    RecurringItemValues values = rent_values();
    values.category_id = owner.expense.id;
    values.account_id = owner.bank.id;
    return insert_recurring(c, owner.id, false, values).value();
  }
};

TEST_F(RecurringRepoTest, InsertedItemReadsBackTrimmedActiveAndWithDefaultExtras) {
  const FixedClock clock(file_time_of("2025-01-15T12:00:00Z"));
  const Result<std::int64_t> id = insert_recurring(c, book.id, false, rent_values(), clock);
  ASSERT_TRUE(id.has_value()) << id.error().code;

  const Result<RecurringItem> item = load_recurring(c, book.id, *id);
  ASSERT_TRUE(item.has_value()) << item.error().code;
  RecurringItem expected;
  expected.id = *id;
  expected.income = false;
  expected.name = "Kira";
  expected.amount = 1'500'000;
  expected.category_id = book.expense.id;
  expected.account_id = book.bank.id;
  expected.unit = "MONTH";
  expected.every = 1;
  expected.anchor_date = date_of("2025-01-31");
  expected.active_from = date_of("2025-02-01");
  expected.end_date = date_of("2025-12-31");
  expected.auto_post = true;
  expected.status = "ACTIVE";
  expected.note = " ev sahibi ";  // notes are the services' to trim
  EXPECT_EQ(*item, expected);
  EXPECT_EQ(query_text(c, "SELECT created_at FROM recurring_items"), "2025-01-15T12:00:00Z");

  EXPECT_EQ(load_recurring_extras(c, *id).value(), RecurringExtras{});

  RecurringItemValues salary = rent_values();
  salary.name = "Maaş";
  salary.category_id = book.income.id;
  salary.unit = "WEEK";
  salary.every = 2;
  salary.end_date = std::nullopt;
  salary.auto_post = false;
  salary.note = std::nullopt;
  const std::int64_t salary_id = insert_recurring(c, book.id, true, salary).value();
  const RecurringItem read = load_recurring(c, book.id, salary_id).value();
  EXPECT_TRUE(read.income);
  EXPECT_EQ(read.unit, "WEEK");
  EXPECT_EQ(read.every, 2u);
  EXPECT_EQ(read.end_date, std::nullopt);
  EXPECT_FALSE(read.auto_post);
  EXPECT_EQ(read.note, std::nullopt);
}

TEST_F(RecurringRepoTest, InsertFailuresWriteNothing) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const FixedClock late(file_time_beyond_2999());
  struct Case {
    std::string name;
    RecurringItemValues values;
    const Clock* clock;
    std::string code;
  };
  std::vector<Case> cases;
  cases.push_back({"blank name", rent_values(), &system_clock(), "constraint_violation"});
  cases.back().values.name = " \u3000 ";
  cases.push_back({"every 367", rent_values(), &system_clock(), "constraint_violation"});
  cases.back().values.every = 367;
  cases.push_back({"account of another book", rent_values(), &system_clock(), "foreign_key_violation"});
  cases.back().values.account_id = other.bank.id;
  cases.push_back({"clock beyond 2999", rent_values(), &late, "invalid_date"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result<std::int64_t> id = insert_recurring(c, book.id, false, k.values, *k.clock);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().code, k.code);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM recurring_items"), 0);
  }
}

TEST_F(RecurringRepoTest, UpdateRewritesTheValuesButNotIncomeStatusOrCreation) {
  const std::int64_t id = insert_rent(book);
  ASSERT_TRUE(update_recurring_status_row(c, book.id, id, "PAUSED", std::nullopt).has_value());
  const std::string created_at = query_text(c, "SELECT created_at FROM recurring_items");

  RecurringItemValues changed = rent_values();
  changed.name = "\tYeni kira ";
  changed.amount = 1'750'000;
  changed.category_id = book.income.id;
  changed.account_id = book.cash.id;
  changed.unit = "YEAR";
  changed.every = 366;
  changed.anchor_date = date_of("2024-02-29");
  changed.active_from = date_of("2024-03-01");
  changed.end_date = std::nullopt;
  changed.auto_post = false;
  changed.note = std::nullopt;
  ASSERT_TRUE(update_recurring_row(c, book.id, id, changed).has_value());

  const RecurringItem item = load_recurring(c, book.id, id).value();
  EXPECT_EQ(item.name, "Yeni kira");
  EXPECT_EQ(item.amount, 1'750'000);
  EXPECT_EQ(item.category_id, book.income.id);
  EXPECT_EQ(item.account_id, book.cash.id);
  EXPECT_EQ(item.unit, "YEAR");
  EXPECT_EQ(item.every, 366u);
  EXPECT_EQ(item.anchor_date, date_of("2024-02-29"));
  EXPECT_EQ(item.active_from, date_of("2024-03-01"));
  EXPECT_EQ(item.end_date, std::nullopt);
  EXPECT_FALSE(item.auto_post);
  EXPECT_EQ(item.note, std::nullopt);
  EXPECT_FALSE(item.income);
  EXPECT_EQ(item.status, "PAUSED");
  EXPECT_EQ(query_text(c, "SELECT created_at FROM recurring_items"), created_at);
}

TEST_F(RecurringRepoTest, StatusChangeKeepsTheStoredActiveFromWhenNoneIsGiven) {
  const std::int64_t id = insert_rent(book);
  ASSERT_TRUE(update_recurring_status_row(c, book.id, id, "PAUSED", std::nullopt).has_value());
  RecurringItem item = load_recurring(c, book.id, id).value();
  EXPECT_EQ(item.status, "PAUSED");
  EXPECT_EQ(item.active_from, date_of("2025-02-01"));

  ASSERT_TRUE(update_recurring_status_row(c, book.id, id, "ACTIVE", date_of("2025-06-01")).has_value());
  item = load_recurring(c, book.id, id).value();
  EXPECT_EQ(item.status, "ACTIVE");
  EXPECT_EQ(item.active_from, date_of("2025-06-01"));

  const Status bad = update_recurring_status_row(c, book.id, id, "DONE", std::nullopt);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "constraint_violation");
}

TEST_F(RecurringRepoTest, ItemsOfAnotherBookOrMissingAreNotFound) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t foreign = insert_rent(other);
  const AppError not_found = AppError::business_rule("recurring_not_found");
  for (const std::int64_t id : {foreign, foreign + 100}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(load_recurring(c, book.id, id).error(), not_found);
    EXPECT_EQ(update_recurring_row(c, book.id, id, rent_values()).error(), not_found);
    EXPECT_EQ(update_recurring_status_row(c, book.id, id, "ENDED", std::nullopt).error(), not_found);
  }
  EXPECT_EQ(load_recurring_extras(c, foreign + 100).error(), not_found);
  const RecurringItem untouched = load_recurring(c, other.id, foreign).value();
  EXPECT_EQ(untouched.status, "ACTIVE");
  EXPECT_EQ(untouched.amount, 1'500'000);
}

TEST_F(RecurringRepoTest, ExtrasAreWrittenAndReadBack) {
  const std::int64_t id = insert_rent(book);
  exec_or_throw(c, "INSERT INTO parties (book_id, name, created_at) VALUES (" + std::to_string(book.id) +
                       ", 'Ev sahibi', '2025-01-01T00:00:00Z')");
  const std::int64_t party = c.last_insert_rowid();
  exec_or_throw(c, "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" + std::to_string(book.id) +
                       ", 'PROJECT', 'Ev', '2025-01-01T00:00:00Z')");
  const std::int64_t activity = c.last_insert_rowid();

  const RecurringExtras full{party, 200'000, false, false, activity};
  ASSERT_TRUE(set_recurring_extras(c, id, full).has_value());
  EXPECT_EQ(load_recurring_extras(c, id).value(), full);

  const RecurringExtras cleared{std::nullopt, std::nullopt, true, false, std::nullopt};
  ASSERT_TRUE(set_recurring_extras(c, id, cleared).has_value());
  EXPECT_EQ(load_recurring_extras(c, id).value(), cleared);
}

TEST_F(RecurringRepoTest, ListHoldsTheBooksItemsByIdentifierOrFailsWhole) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t first = insert_rent(book);
  insert_rent(other);
  const std::int64_t second = insert_rent(book);

  const Result<std::vector<RecurringItem>> items = query_recurring_items(c, book.id);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].id, first);
  EXPECT_EQ((*items)[1].id, second);

  struct Case {
    std::string column;
    std::string value;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"anchor_date", "'2025-02-30'", "invalid_date"},
      {"active_from", "'2025-00-10'", "invalid_date"},
      {"end_date", "'2025-13-01'", "invalid_date"},
      {"name", "CAST(X'FF41' AS TEXT)", "database_error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.column);
    exec_or_throw(c, "SAVEPOINT damaged");
    exec_or_throw(c, "UPDATE recurring_items SET " + k.column + " = " + k.value + " WHERE id = " +
                         std::to_string(second));
    const Result<std::vector<RecurringItem>> damaged = query_recurring_items(c, book.id);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().code, k.code);
    EXPECT_EQ(load_recurring(c, book.id, second).error().code, k.code);
    exec_or_throw(c, "ROLLBACK TO damaged; RELEASE damaged");
  }
}

// --- occurrences ------------------------------------------------------------

class OccurrenceRepoTest : public RecurringRepoTest {
 protected:
  std::int64_t item = insert_rent(book);

  std::vector<Occurrence> occurrences() {
    Statement statement = c.prepare(kOccurrenceQuery).value();
    statement.bind_int64(1, item);
    return read_rows<Occurrence>(statement, read_occurrence_row).value();
  }
};

TEST_F(OccurrenceRepoTest, RecordingCreatesTheRowWithTheEntry) {
  const std::int64_t entry = post_test_expense(c, book, "2025-02-28", 1'500'000);
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-02-28"), entry).has_value());
  const std::vector<Occurrence> expected = {
      {date_of("2025-02-28"), entry, true, date_of("2025-02-28"), 1'500'000, false, std::nullopt},
  };
  EXPECT_EQ(occurrences(), expected);
}

TEST_F(OccurrenceRepoTest, RecordingClearsASkipAndKeepsAOneOffAmount) {
  exec_or_throw(c, "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped, amount) VALUES (" +
                       std::to_string(book.id) + ", " + std::to_string(item) + ", '2025-03-31', 1, NULL), (" +
                       std::to_string(book.id) + ", " + std::to_string(item) + ", '2025-04-30', 0, 1600000)");
  const std::int64_t march = post_test_expense(c, book, "2025-04-02", 1'500'000);
  const std::int64_t april = post_test_expense(c, book, "2025-04-30", 1'600'000);
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-03-31"), march).has_value());
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-04-30"), april).has_value());
  const std::vector<Occurrence> expected = {
      {date_of("2025-03-31"), march, true, date_of("2025-04-02"), 1'500'000, false, std::nullopt},
      {date_of("2025-04-30"), april, true, date_of("2025-04-30"), 1'600'000, false, 1'600'000},
  };
  EXPECT_EQ(occurrences(), expected);
}

TEST_F(OccurrenceRepoTest, SecondEntryForOneOccurrenceIsRefusedAndTheFirstLinkStays) {
  const std::int64_t first = post_test_expense(c, book, "2025-02-28", 1'500'000);
  const std::int64_t second = post_test_expense(c, book, "2025-03-01", 1'500'000);
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-02-28"), first).has_value());
  const Status again = record_occurrence(c, book.id, item, date_of("2025-02-28"), second);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), AppError::business_rule("occurrence_already_done"));
  // Also the very same entry a second time.
  EXPECT_EQ(record_occurrence(c, book.id, item, date_of("2025-02-28"), first).error().code, "occurrence_already_done");

  const std::vector<Occurrence> rows = occurrences();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].entry_id, first);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM recurring_occurrences"), 1);
}

TEST_F(OccurrenceRepoTest, OneEntryCannotServeTwoOccurrences) {
  const std::int64_t entry = post_test_expense(c, book, "2025-02-28", 1'500'000);
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-02-28"), entry).has_value());
  const Status other_date = record_occurrence(c, book.id, item, date_of("2025-03-31"), entry);
  ASSERT_FALSE(other_date.has_value());
  EXPECT_EQ(other_date.error().code, "already_exists");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM recurring_occurrences"), 1);
}

TEST_F(OccurrenceRepoTest, OccurrenceOfAVoidedEntryIsNotPosted) {
  const std::int64_t entry = post_test_expense(c, book, "2025-02-28", 1'500'000);
  ASSERT_TRUE(record_occurrence(c, book.id, item, date_of("2025-02-28"), entry).has_value());
  ASSERT_TRUE(mark_entry_void(c, book.id, entry, std::nullopt).has_value());
  exec_or_throw(c, "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped) VALUES (" +
                       std::to_string(book.id) + ", " + std::to_string(item) + ", '2025-03-31', 1)");
  const std::vector<Occurrence> expected = {
      {date_of("2025-02-28"), entry, false, date_of("2025-02-28"), 1'500'000, false, std::nullopt},
      {date_of("2025-03-31"), std::nullopt, false, std::nullopt, std::nullopt, true, std::nullopt},
  };
  EXPECT_EQ(occurrences(), expected);
}

TEST_F(OccurrenceRepoTest, DamagedOccurrenceRowFailsTheRead) {
  struct Case {
    std::string row;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"SELECT '2025-02-30', NULL, NULL, NULL, NULL, 0, NULL", "invalid_date"},
      {"SELECT '2025-02-28', 5, 'POSTED', '2025-2-28', 10, 0, NULL", "invalid_date"},
      {"SELECT '2025-02-28', NULL, NULL, NULL, NULL, NULL, NULL", "database_error"},
      {"SELECT '2025-02-28', '5', NULL, NULL, NULL, 0, NULL", "database_error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    Statement statement = c.prepare(k.row).value();
    ASSERT_TRUE(statement.step().value());
    const Result<Occurrence> occurrence = read_occurrence_row(statement);
    ASSERT_FALSE(occurrence.has_value());
    EXPECT_EQ(occurrence.error().code, k.code);
  }
}

}  // namespace
}  // namespace ov
