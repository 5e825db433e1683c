// Tests of the migration run: a new file, files left at every older version
// with their rows, a newer file, and a step that fails half-way.
#include "storage/migrations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "tests/storage/ledger_fixture.h"

namespace ov {
namespace {

using testing::add_draft;
using testing::add_line;
using testing::build_to_version;
using testing::CaptureLog;
using testing::count;
using testing::Ledger;
using testing::must;
using testing::open_ok;
using testing::post;
using testing::TempDir;
using testing::text;

// Every schema object as SQLite keeps it, in a fixed order.
std::string schema_dump(Connection& c) {
  auto statement = c.prepare("SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
  EXPECT_TRUE(statement.has_value());
  std::string dump;
  while (statement && statement->step().value_or(false)) dump += statement->column_text(0).value_or("?") + "\n";
  return dump;
}

TEST(Migrations, StepsAreNumberedAndNamedInOrder) {
  const std::vector<std::string> names = {"init", "book_deletion", "accounts_and_fx", "debts_loans_cards",
                                          "recurring_budget", "activities_goals", "reports_import", "refund_fx"};
  const auto steps = migration_steps();
  ASSERT_EQ(steps.size(), names.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(steps[i].name, names[i]);
  }
  EXPECT_EQ(kLatestSchemaVersion, 8);
}

TEST(Migrations, EveryLaterStepOpensWithItsVersionLine) {
  const std::vector<std::string> heads = {
      "-- Şema sürümü 2 (Aşama 3): ", "-- Şema sürümü 3 (Aşama 4): ", "-- Şema sürümü 4 (Aşama 5): ",
      "-- Şema sürümü 5 (Aşama 6): ", "-- Şema sürümü 6 (Aşama 7): ", "-- Şema sürümü 7 (Aşama 8): ",
      "-- Şema sürümü 8 (Aşama 9): "};
  const auto steps = migration_steps();
  EXPECT_TRUE(steps[0].sql.starts_with("-- Orvanta veritabanı şeması, sürüm 1"));
  for (std::size_t i = 0; i < heads.size(); ++i) {
    EXPECT_TRUE(steps[i + 1].sql.starts_with(heads[i])) << steps[i + 1].name;
  }
}

TEST(Migrations, CompiledTextsAreTheSchemaFilesByteForByte) {
  // The fixtures folder sits in tests/ of the source tree; it need not exist.
  const std::filesystem::path source = std::filesystem::path(OV_FIXTURES_DIR).parent_path().parent_path();
  const std::filesystem::path folder = source / "storage" / "schema";
  for (const MigrationStep& step : migration_steps()) {
    SCOPED_TRACE(step.name);
    std::ifstream file(folder / ("v" + std::to_string(step.version) + ".sql"), std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(step.sql, bytes.str());
  }
}

TEST(Migrations, NewFileRunsAllStepsAndASecondRunChangesNothing) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  CaptureLog log;
  auto first = run_migrations(c);
  ASSERT_TRUE(first.has_value()) << first.error().one_line();
  EXPECT_EQ(*first, (MigrationResult{0, 8}));
  EXPECT_EQ(read_user_version(c), 8);
  EXPECT_FALSE(c.in_transaction());
  const std::string schema = schema_dump(c);

  auto second = run_migrations(c);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (MigrationResult{8, 8}));
  EXPECT_EQ(schema_dump(c), schema);
  EXPECT_TRUE(log.records().empty());
}

TEST(Migrations, NegativeVersionRunsEveryStep) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  ASSERT_TRUE(c.exec("PRAGMA user_version=-1").has_value());
  auto run = run_migrations(c);
  ASSERT_TRUE(run.has_value()) << run.error().one_line();
  EXPECT_EQ(*run, (MigrationResult{-1, 8}));
}

// Rows a program of each version could have written, one group per table family.
void seed_rows(Connection& c, std::int64_t version) {
  const Ledger l = Ledger::make(c);
  const auto entry = l.expense_entry(c, "2026-02-01", 12345);
  must(c, "INSERT INTO settings (key, value) VALUES ('app.version', '0.1.0')");
  must(c, "UPDATE books SET lock_date = '2026-01-15' WHERE id = ?1", {l.book});
  if (version >= 4) {
    must(c, "INSERT INTO debts (entry_id, book_id, due_date) VALUES (?1, ?2, '2026-05-01')", {entry, l.book});
  }
  if (version >= 5) {
    // Version 6 replaced the budgets table by one with a month per limit.
    const std::string budgets = version == 5 ? "INSERT INTO budgets (book_id, category_id, amount)"
                                             : "INSERT INTO budget_months (book_id, category_id, amount, month)";
    const std::string month = version == 5 ? ")" : ", '2000-01')";
    must(c, budgets + " VALUES (?1, NULL, 500000" + month, {l.book});
    must(c, budgets + " VALUES (?1, ?2, 75000" + month, {l.book, l.expense});
    must(c,
         "INSERT INTO recurring_items (book_id, income, name, amount, category_id, account_id, unit, every,"
         " anchor_date, active_from, created_at) VALUES (?1, 0, 'Kira', 900000, ?2, ?3, 'MONTH', 1,"
         " '2026-01-31', '2026-01-31', 'x')",
         {l.book, l.expense, l.bank});
  }
  if (version >= 6) {
    // At version 6 the produced quantity sits on the activity; from version 7 on in a record of its own.
    must(c,
         "INSERT INTO activities (book_id, kind, name, start_date, output_micro, created_at)"
         " VALUES (?1, 'FIELD', 'Tarla', '2026-03-01', ?2, '2026-02-20T08:00:00Z')",
         {l.book, version == 6 ? testing::SqlValue(std::int64_t{4000000}) : testing::SqlValue(nullptr)});
  }
  if (version >= 7) {
    must(c,
         "INSERT INTO activity_outputs (book_id, activity_id, date, quantity_micro, created_at)"
         " VALUES (?1, ?2, '2026-03-01', 4000000, 'x')",
         {l.book, c.last_insert_rowid()});
  }
  if (version >= 7) {
    must(c,
         "INSERT INTO import_batches (book_id, file_name, file_hash, row_count, income_total, expense_total,"
         " created_at) VALUES (?1, 'banka.csv', 'ab', 1, 0, 12345, 'x')",
         {l.book});
  }
}

TEST(Migrations, EveryOlderVersionReachesTheLatestWithItsRowsIntact) {
  TempDir fresh_dir;
  Connection fresh = open_ok(fresh_dir / "fresh.db");
  ASSERT_TRUE(run_migrations(fresh).has_value());
  const std::string latest_schema = schema_dump(fresh);

  for (std::int64_t version = 1; version <= 7; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    TempDir dir;
    Connection c = open_ok(dir / "orvanta.db");
    build_to_version(c, version);
    seed_rows(c, version);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::int64_t audit_rows = count(c, "SELECT COUNT(*) FROM audit_log");

    auto run = run_migrations(c);
    ASSERT_TRUE(run.has_value()) << run.error().one_line();
    EXPECT_EQ(*run, (MigrationResult{version, 8}));
    EXPECT_EQ(schema_dump(c), latest_schema);

    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM entries WHERE status = 'POSTED'"), 1);
    EXPECT_EQ(count(c, "SELECT SUM(amount) FROM entry_lines WHERE amount > 0 AND posted = 1"), 12345);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM audit_log"), audit_rows);
    EXPECT_EQ(text(c, "SELECT lock_date FROM books"), "2026-01-15");
    EXPECT_EQ(count(c, "SELECT deleting FROM books"), 0);
    EXPECT_EQ(text(c, "SELECT value FROM settings WHERE key = 'app.version'"), "0.1.0");
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM entry_kind_rules"), 108);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM currencies"), 10);
    if (version >= 4) {
      EXPECT_EQ(text(c, "SELECT due_date FROM debts"), "2026-05-01");
    }
    if (version >= 5) {
      EXPECT_EQ(count(c, "SELECT COUNT(*) FROM budget_months WHERE month = '2000-01'"), 2);
      EXPECT_EQ(count(c, "SELECT vat_included + vat_deductible FROM recurring_items"), 2);
    }
    if (version >= 6) {
      EXPECT_EQ(text(c, "SELECT date || ' ' || quantity_micro FROM activity_outputs"), "2026-03-01 4000000");
      EXPECT_EQ(count(c, "SELECT COUNT(*) FROM activities WHERE output_micro IS NOT NULL"), 0);
    }
    if (version >= 7) {
      EXPECT_EQ(text(c, "SELECT file_name FROM import_batches"), "banka.csv");
    }
    // The triggers of the latest version guard the migrated rows as they guard new ones.
    EXPECT_EQ(testing::raw_failure(c, "DELETE FROM entries"), "entry_cannot_be_deleted");
  }
}

TEST(Migrations, VersionFiveRunsOnlyTheLaterSteps) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 5);
  // A step run twice would fail on its own CREATE TABLE; this marker would be gone if step 1 ran again.
  must(c, "INSERT INTO settings (key, value) VALUES ('marker', '5')");
  auto run = run_migrations(c);
  ASSERT_TRUE(run.has_value()) << run.error().one_line();
  EXPECT_EQ(*run, (MigrationResult{5, 8}));
  EXPECT_EQ(text(c, "SELECT value FROM settings WHERE key = 'marker'"), "5");
}

TEST(Migrations, NewerDatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  ASSERT_TRUE(c.exec("PRAGMA user_version=9").has_value());
  CaptureLog log;
  auto run = run_migrations(c);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().code, "database_newer_than_app");
  EXPECT_EQ(run.error().kind, ErrorKind::BusinessRule);
  EXPECT_EQ(run.error().params, (std::map<std::string, std::string>{{"database", "9"}, {"app", "8"}}));
  EXPECT_EQ(read_user_version(c), 9);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master"), 0);
  EXPECT_FALSE(c.in_transaction());
  EXPECT_TRUE(log.records().empty());
}

TEST(Migrations, FailedDataMoveRollsBackItsWholeStep) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 6);
  const Ledger l = Ledger::make(c);
  // A start date is free text; moved into a production record it breaks the date check.
  must(c,
       "INSERT INTO activities (book_id, kind, name, start_date, output_micro, created_at)"
       " VALUES (?1, 'FIELD', 'Tarla', 'ilkbahar', 2500000, '2026-03-05T10:00:00Z')",
       {l.book});
  CaptureLog log;
  auto run = run_migrations(c);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().code, "migration_failed");
  EXPECT_EQ(run.error().kind, ErrorKind::Integrity);
  EXPECT_EQ(run.error().params, (std::map<std::string, std::string>{{"version", "7"}}));

  const auto lines = log.matching(LogLevel::Error, "göç başarısız");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("name"), "reports_import");
  EXPECT_EQ(lines[0].field("version"), "7");
  EXPECT_NE(lines[0].field("error").find("CHECK constraint failed"), std::string::npos) << lines[0].field("error");
  EXPECT_EQ(log.records().size(), 1u);

  EXPECT_FALSE(c.in_transaction());
  EXPECT_EQ(read_user_version(c), 6);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('activity_outputs', 'import_batches')"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM pragma_table_info('recurring_items') WHERE name = 'activity_id'"), 0);
  EXPECT_EQ(count(c, "SELECT output_micro FROM activities"), 2500000);
}

TEST(Migrations, StepsCommittedBeforeAFailureStayCommitted) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 4);
  // A stray table in the way of step 6: step 5 commits, step 6 fails after its first statements ran.
  must(c, "CREATE TABLE savings_goals (id INTEGER PRIMARY KEY) STRICT");
  CaptureLog log;
  auto run = run_migrations(c);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().code, "migration_failed");
  EXPECT_EQ(run.error().params.at("version"), "6");
  EXPECT_EQ(read_user_version(c), 5);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'recurring_items'"), 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM pragma_table_info('activities') WHERE name = 'note'"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'budget_months'"), 0);
  const auto lines = log.matching(LogLevel::Error, "göç başarısız");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].field("name"), "activities_goals");
  EXPECT_NE(lines[0].field("error").find("savings_goals already exists"), std::string::npos);
}

TEST(Migrations, BudgetLimitsBecomeLimitsFromTheBeginning) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 5);
  const Ledger l = Ledger::make(c);
  must(c, "INSERT INTO budgets (book_id, category_id, amount) VALUES (?1, NULL, 500000)", {l.book});
  ASSERT_TRUE(run_migrations(c).has_value());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM budget_months"), 1);
  EXPECT_EQ(text(c, "SELECT COALESCE(category_id, 'yok') || ' ' || month || ' ' || amount FROM budget_months"),
            "yok 2000-01 500000");
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'budgets'"), 0);
}

TEST(Migrations, ProductionQuantitiesMoveIntoRecordsDatedByTheActivity) {
  struct Case {
    const char* name;
    const char* start_date;  // nullptr: none
    const char* end_date;
    const char* want_date;
  };
  const std::vector<Case> cases = {
      {"no dates: the day it was created", nullptr, nullptr, "2026-03-05"},
      {"only a start date", "2026-04-01", nullptr, "2026-04-01"},
      {"an end date wins", "2026-04-01", "2026-09-30", "2026-09-30"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    Connection c = open_ok(dir / "orvanta.db");
    build_to_version(c, 6);
    const Ledger l = Ledger::make(c);
    const auto opt = [](const char* s) { return s ? testing::SqlValue(std::string(s)) : testing::SqlValue(nullptr); };
    must(c,
         "INSERT INTO activities (book_id, kind, name, start_date, end_date, output_micro, output_unit, created_at)"
         " VALUES (?1, 'FIELD', 'Tarla', ?2, ?3, 2500000, 'kg', '2026-03-05T10:00:00Z')",
         {l.book, opt(k.start_date), opt(k.end_date)});
    const auto activity = c.last_insert_rowid();
    must(c, "INSERT INTO activities (book_id, kind, name, created_at) VALUES (?1, 'HERD', 'Sürü', 'x')", {l.book});
    ASSERT_TRUE(run_migrations(c).has_value());
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM activity_outputs"), 1);
    EXPECT_EQ(text(c, "SELECT activity_id || ' ' || book_id || ' ' || date || ' ' || quantity_micro || ' ' ||"
                      " COALESCE(note, '-') || ' ' || created_at FROM activity_outputs"),
              std::to_string(activity) + " " + std::to_string(l.book) + " " + k.want_date +
                  " 2500000 - 2026-03-05T10:00:00Z");
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM activities WHERE output_micro IS NOT NULL"), 0);
    EXPECT_EQ(text(c, "SELECT output_unit FROM activities WHERE id = " + std::to_string(activity)), "kg");
  }
}

TEST(Migrations, BeginFailureIsMappedAndNotLoggedAsAFailedStep) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  ASSERT_TRUE(c.exec("BEGIN").has_value());
  CaptureLog log;
  auto run = run_migrations(c);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().code, "database_error");
  EXPECT_EQ(log.count(LogLevel::Error, "göç başarısız"), 0u);
  ASSERT_TRUE(c.exec("ROLLBACK").has_value());
  EXPECT_EQ(read_user_version(c), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master"), 0);
}

}  // namespace
}  // namespace ov
