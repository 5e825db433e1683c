// Tests of opening and closing the connection, statement batches, binding,
// the row-reading rules and the cache of prepared statements.
#include "storage/db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "support/temp_dir.h"
#include "support_storage/sqlite_memory_faults.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::SqliteMemoryFaults;
using testing::TempDir;

Connection open_ok(const std::filesystem::path& path) {
  auto conn = open_database(path);
  if (!conn) ADD_FAILURE() << conn.error().one_line();
  return std::move(conn).value();
}

std::string query_text(Connection& conn, std::string_view sql) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt.has_value());
  EXPECT_TRUE(stmt->step_row().has_value());
  auto text = stmt->column_text(0);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

TEST(OpenDatabase, NewFileGetsTheConnectionSettings) {
  TempDir dir;
  const auto path = dir / "new.db";
  Connection conn = open_ok(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(conn.query_int64("PRAGMA user_version"), 0);
  EXPECT_EQ(conn.query_int64("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(query_text(conn, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(conn.query_int64("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(conn.query_int64("PRAGMA busy_timeout"), 5000);
  EXPECT_EQ(conn.query_int64("PRAGMA trusted_schema"), 0);
  EXPECT_FALSE(conn.in_transaction());
}

TEST(OpenDatabase, ForeignKeysAreEnforced) {
  TempDir dir;
  Connection conn = open_ok(dir / "fk.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE p (id INTEGER PRIMARY KEY); "
                        "CREATE TABLE c (p INTEGER REFERENCES p (id))").has_value());
  auto inserted = conn.exec("INSERT INTO c VALUES (7)");
  ASSERT_FALSE(inserted.has_value());
  EXPECT_EQ(inserted.error().code, "foreign_key_violation");
}

TEST(OpenDatabase, TextFileIsDatabaseErrorNotOpenFailure) {
  TempDir dir;
  const auto path = dir / "orvanta.db";
  std::ofstream(path) << "this is not a database, only a text file that carries the name\n";
  CaptureLog log;
  auto conn = open_database(path);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), AppError::unexpected("database_error"));
  EXPECT_EQ(log.count(LogLevel::Error, "beklenmeyen veritabanı hatası"), 1u);
  EXPECT_EQ(log.count(LogLevel::Error, "veritabanı açılamadı"), 0u);
}

TEST(OpenDatabase, UnopenablePathsLogAndFailAsOpenFailed) {
  TempDir dir;
  const std::filesystem::path paths[] = {
      dir / "no-such-folder" / "x.db",        // SQLite refuses
      dir / std::string("bad-\xFF\xFE.db"),   // not valid text
      dir / std::string("nul\0.db", 7),       // holds a NUL
  };
  for (const auto& path : paths) {
    CaptureLog log;
    auto conn = open_database(path);
    ASSERT_FALSE(conn.has_value()) << path;
    EXPECT_EQ(conn.error(), AppError::environment("database_open_failed")) << path;
    auto lines = log.matching(LogLevel::Error, "veritabanı açılamadı");
    ASSERT_EQ(lines.size(), 1u) << path;
    EXPECT_FALSE(lines[0].field("error").empty());
    EXPECT_EQ(lines[0].module, "ov_storage::db");
  }
}

TEST(CheckpointWal, FoldsTheLogIntoTheFileAndCloses) {
  TempDir dir;
  const auto path = dir / "w.db";
  const auto wal = dir / "w.db-wal";
  {
    Connection conn = open_ok(path);
    ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3)").has_value());
    ASSERT_TRUE(std::filesystem::exists(wal));
    ASSERT_GT(std::filesystem::file_size(wal), 0u);
    ASSERT_TRUE(checkpoint_wal(std::move(conn)).has_value());
  }
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  // The main file alone must hold the data: copy it without its -wal and read it.
  const auto copy = dir / "copy.db";
  std::filesystem::copy_file(path, copy);
  Connection again = open_ok(copy);
  EXPECT_EQ(again.query_int64("SELECT SUM(v) FROM t"), 6);
}

TEST(Exec, BatchRunsInTurnAndStopsAtTheFirstFailure) {
  TempDir dir;
  Connection conn = open_ok(dir / "b.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER NOT NULL);\n-- a comment\n").has_value());
  auto done = conn.exec("INSERT INTO t VALUES (1); INSERT INTO t VALUES (NULL); INSERT INTO t VALUES (3);");
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, "constraint_violation");
  EXPECT_EQ(conn.query_int64("SELECT COUNT(*) FROM t"), 1);
  EXPECT_EQ(conn.query_int64("SELECT v FROM t"), 1);

  auto raw = conn.exec_unmapped("INSERT INTO nowhere VALUES (1)");
  ASSERT_FALSE(raw.has_value());
  EXPECT_NE(raw.error().message.find("no such table"), std::string::npos);
}

int open_statements(Connection& conn) {
  int n = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(conn.handle(), nullptr); s; s = sqlite3_next_stmt(conn.handle(), s)) ++n;
  return n;
}

TEST(Exec, AStatementThatRunsOutOfMemoryIsFinalizedAllTheSame) {
  SqliteMemoryFaults limit;
  TempDir dir;
  {
    Connection conn = open_ok(dir / "m.db");
    ASSERT_TRUE(conn.exec("CREATE TABLE t (v BLOB)").has_value());
    const int before = open_statements(conn);
    limit.fail_above(512 * 1024);
    EXPECT_THROW((void)conn.exec("INSERT INTO t VALUES (1); SELECT randomblob(1000000);"), std::bad_alloc);
    limit.stop();
    EXPECT_EQ(open_statements(conn), before);  // none left reading on the connection
    EXPECT_EQ(conn.query_int64("SELECT count(*) FROM t"), 1);
  }
}

TEST(Prepare, RefusesMoreThanOneStatementAndEmptyText) {
  TempDir dir;
  Connection conn = open_ok(dir / "p.db");
  CaptureLog log;
  for (std::string_view sql : {"SELECT 1; SELECT 2", "", "  -- only a comment"}) {
    auto stmt = conn.prepare(sql);
    ASSERT_FALSE(stmt.has_value()) << sql;
    EXPECT_EQ(stmt.error().code, "database_error") << sql;
  }
  EXPECT_TRUE(conn.prepare("SELECT 1; ").has_value());
  EXPECT_TRUE(conn.prepare("SELECT 1 -- trailing comment").has_value());
}

TEST(Statement, BoundValuesReadBackUnchanged) {
  TempDir dir;
  Connection conn = open_ok(dir / "v.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (i INTEGER, s TEXT, b BLOB) STRICT").has_value());
  struct Case {
    std::optional<std::int64_t> i;
    std::optional<std::string> s;
    std::vector<std::uint8_t> b;
  };
  const Case cases[] = {
      {std::numeric_limits<std::int64_t>::min(), "Gıda ve İçecek ğüşöç", {0x00, 0xFF, 0x10}},
      {std::numeric_limits<std::int64_t>::max(), "", {}},
      {0, std::nullopt, {0x00}},
      {std::nullopt, "x", {1, 2, 3, 4}},
  };
  auto insert = conn.prepare("INSERT INTO t (i, s, b) VALUES (?1, ?2, ?3)");
  ASSERT_TRUE(insert.has_value());
  auto select = conn.prepare("SELECT i, s, b FROM t WHERE rowid = ?1");
  ASSERT_TRUE(select.has_value());
  for (const auto& c : cases) {
    insert->reset();
    insert->bind_optional_int64(1, c.i).bind_optional_text(2, c.s).bind_blob(3, c.b);
    ASSERT_TRUE(insert->run().has_value());
    EXPECT_EQ(conn.changes(), 1);
    select->reset();
    select->bind_int64(1, conn.last_insert_rowid());
    ASSERT_TRUE(select->step_row().has_value());
    EXPECT_EQ(select->column_optional_int64(0).value(), c.i);
    EXPECT_EQ(select->column_optional_text(1).value(), c.s);
    EXPECT_FALSE(select->column_is_null(2));  // an empty blob is a value, not NULL
    EXPECT_EQ(select->column_blob(2), c.b);
  }
  // Empty text is stored as text, never as NULL.
  EXPECT_EQ(conn.query_int64("SELECT COUNT(*) FROM t WHERE s = ''"), 1);
}

TEST(Statement, RowReadingRulesRefuseWrongValues) {
  TempDir dir;
  Connection conn = open_ok(dir / "r.db");
  // Not STRICT, so that every storage class can sit in any column.
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v)").has_value());
  enum Read { Int, OptInt, Text, OptText, Blob };
  struct Case {
    const char* value_sql;
    Read read;
  };
  const Case cases[] = {
      {"NULL", Int},  {"NULL", Text},  {"NULL", Blob},
      {"'12'", Int},  {"'12'", OptInt}, {"1.5", Int},   {"X'01'", Int},
      {"12", Text},   {"12", OptText}, {"1.5", Text},   {"X'41'", Text},
      {"CAST(X'FF' AS TEXT)", Text},   {"CAST(X'C0AF' AS TEXT)", OptText},  // bad and overlong UTF-8
      {"CAST(X'EDA080' AS TEXT)", Text},                                      // a surrogate
      {"'abc'", Blob},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(conn.exec("DELETE FROM t").has_value());
    ASSERT_TRUE(conn.exec(std::string("INSERT INTO t VALUES (") + c.value_sql + ")").has_value());
    auto stmt = conn.prepare("SELECT v FROM t");
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(stmt->step_row().has_value());
    CaptureLog log;
    AppError error;
    switch (c.read) {
      case Int: error = stmt->column_int64(0).error(); break;
      case OptInt: error = stmt->column_optional_int64(0).error(); break;
      case Text: error = stmt->column_text(0).error(); break;
      case OptText: error = stmt->column_optional_text(0).error(); break;
      case Blob: error = stmt->column_blob(0).error(); break;
    }
    EXPECT_EQ(error, AppError::unexpected("database_error")) << c.value_sql << " read " << c.read;
    EXPECT_EQ(log.count(LogLevel::Error, "beklenmeyen veritabanı hatası"), 1u) << c.value_sql;
  }
}

TEST(Statement, ReadsOutsideARowOrPastTheColumnsFail) {
  TempDir dir;
  Connection conn = open_ok(dir / "c.db");
  auto stmt = conn.prepare("SELECT 1");
  ASSERT_TRUE(stmt.has_value());
  EXPECT_FALSE(stmt->column_int64(0).has_value());  // not stepped yet
  ASSERT_TRUE(stmt->step_row().has_value());
  EXPECT_EQ(stmt->column_int64(0), 1);
  EXPECT_FALSE(stmt->column_int64(1).has_value());
  EXPECT_FALSE(stmt->column_int64(-1).has_value());
  EXPECT_EQ(stmt->step(), false);
  EXPECT_FALSE(stmt->column_int64(0).has_value());  // done: no current row
}

TEST(Statement, NoRowIsNotFoundAndLogsNothing) {
  TempDir dir;
  Connection conn = open_ok(dir / "n.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER)").has_value());
  CaptureLog log;
  auto value = conn.query_int64("SELECT v FROM t");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), AppError::business_rule("not_found"));
  EXPECT_TRUE(log.records().empty());
}

TEST(Statement, AFailedBindIsReportedByTheNextStep) {
  TempDir dir;
  Connection conn = open_ok(dir / "f.db");
  auto stmt = conn.prepare("SELECT ?1");
  ASSERT_TRUE(stmt.has_value());
  CaptureLog log;
  stmt->bind_int64(1, 5).bind_text(2, "out of range");
  auto stepped = stmt->step();
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error().code, "database_error");
  stmt->reset();
  stmt->bind_int64(1, 5);
  ASSERT_TRUE(stmt->step_row().has_value());
  EXPECT_EQ(stmt->column_int64(0), 5);
}

std::string numbered_sql(int n) { return "SELECT " + std::to_string(n); }

TEST(StatementCache, KeepsSixteenAndEvictsTheLeastRecentlyUsed) {
  TempDir dir;
  Connection conn = open_ok(dir / "cache.db");
  for (int n = 0; n < 16; ++n) {
    auto stmt = conn.prepare_cached(numbered_sql(n));
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(stmt->step_row().has_value());
  }
  EXPECT_EQ(conn.cached_count(), 16u);
  // Statement 0 is used again, so statement 1 becomes the least recently used.
  ASSERT_TRUE(conn.prepare_cached(numbered_sql(0)).has_value());
  ASSERT_TRUE(conn.prepare_cached(numbered_sql(16)).has_value());
  EXPECT_EQ(conn.cached_count(), 16u);
  EXPECT_TRUE(conn.is_cached(numbered_sql(0)));
  EXPECT_FALSE(conn.is_cached(numbered_sql(1)));
  EXPECT_TRUE(conn.is_cached(numbered_sql(2)));
  EXPECT_TRUE(conn.is_cached(numbered_sql(16)));
  // An uncached prepare leaves the cache alone.
  ASSERT_TRUE(conn.prepare(numbered_sql(99)).has_value());
  EXPECT_FALSE(conn.is_cached(numbered_sql(99)));
}

TEST(StatementCache, GivesBackAResetStatementWithClearedParameters) {
  TempDir dir;
  Connection conn = open_ok(dir / "reuse.db");
  const std::string sql = "SELECT ?1";
  {
    auto stmt = conn.prepare_cached(sql);
    ASSERT_TRUE(stmt.has_value());
    stmt->bind_int64(1, 42);
    ASSERT_TRUE(stmt->step_row().has_value());  // left in the middle of its rows
  }
  auto again = conn.prepare_cached(sql);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->step_row().has_value());
  EXPECT_TRUE(again->column_is_null(0));
}

TEST(StatementCache, StatementsInUseAreNeitherSharedNorEvicted) {
  TempDir dir;
  Connection conn = open_ok(dir / "busy.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2)").has_value());
  const std::string sql = "SELECT v FROM t ORDER BY v";
  auto outer = conn.prepare_cached(sql);
  ASSERT_TRUE(outer.has_value());
  ASSERT_EQ(outer->step(), true);
  {
    // The same text while the first is mid-way through its rows.
    auto inner = conn.prepare_cached(sql);
    ASSERT_TRUE(inner.has_value());
    ASSERT_EQ(inner->step(), true);
    EXPECT_EQ(inner->column_int64(0), 1);
  }
  // Fill the cache past its size: the busy statement must survive.
  for (int n = 0; n < 20; ++n) ASSERT_TRUE(conn.prepare_cached(numbered_sql(n)).has_value());
  EXPECT_TRUE(conn.is_cached(sql));
  EXPECT_EQ(conn.cached_count(), 16u);
  EXPECT_EQ(outer->column_int64(0), 1);
  ASSERT_EQ(outer->step(), true);
  EXPECT_EQ(outer->column_int64(0), 2);
}

TEST(StatementCache, AllSixteenBusyMeansTheNextOneIsNotCached) {
  TempDir dir;
  Connection conn = open_ok(dir / "full.db");
  std::vector<Statement> held;
  for (int n = 0; n < 16; ++n) {
    auto stmt = conn.prepare_cached(numbered_sql(n));
    ASSERT_TRUE(stmt.has_value());
    held.push_back(std::move(stmt).value());
  }
  auto extra = conn.prepare_cached(numbered_sql(16));
  ASSERT_TRUE(extra.has_value());
  ASSERT_TRUE(extra->step_row().has_value());
  EXPECT_EQ(extra->column_int64(0), 16);
  EXPECT_FALSE(conn.is_cached(numbered_sql(16)));
  for (int n = 0; n < 16; ++n) EXPECT_TRUE(conn.is_cached(numbered_sql(n)));
}

// Each use binds its parameters afresh. SQLite would prepare such a statement
// again on its next step wherever its plan looked at a bound value, which for
// a short page cost several times the page itself.
TEST(StatementCache, ParametersBoundAfreshDoNotPrepareTheStatementAgain) {
  TempDir dir;
  Connection conn = open_ok(dir / "rebind.db");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, flag INTEGER NOT NULL, name TEXT NOT NULL);\n"
                        "CREATE INDEX t_by_flag ON t (flag);\n"
                        "INSERT INTO t (flag, name) VALUES (0, 'ab'), (1, 'ac'), (1, 'b%'), (2, 'c')")
                  .has_value());
  struct Case {
    const char* planned_by;
    std::string sql;
    std::vector<std::int64_t> numbers;  // bound to ?1 in turn; no numbers: the texts
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"a LIMIT", "SELECT id FROM t ORDER BY id LIMIT ?1", {1, 2, 2, 0}, {}},
      {"an equality on 0 or 1", "SELECT a.id FROM t a JOIN t b ON b.id = a.id WHERE a.flag = ?1", {1, 1, 0, 2}, {}},
      {"a LIKE pattern", "SELECT id FROM t WHERE name LIKE ?1 ESCAPE '\\'", {}, {"a%", "a%", "b\\%", "%"}},
  };
  for (const Case& k : cases) {
    const std::size_t uses = k.numbers.empty() ? k.texts.size() : k.numbers.size();
    for (std::size_t i = 0; i < uses; ++i) {
      auto stmt = conn.prepare_cached(k.sql);
      ASSERT_TRUE(stmt.has_value()) << k.planned_by;
      if (k.numbers.empty()) {
        stmt->bind_text(1, k.texts[i]);
      } else {
        stmt->bind_int64(1, k.numbers[i]);
      }
      while (stmt->step().value_or(false)) {
      }
    }
    sqlite3_stmt* cached = nullptr;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn.handle(), nullptr); s != nullptr; s = sqlite3_next_stmt(conn.handle(), s)) {
      if (k.sql == sqlite3_sql(s)) cached = s;
    }
    ASSERT_NE(cached, nullptr) << k.planned_by;
    EXPECT_EQ(sqlite3_stmt_status(cached, SQLITE_STMTSTATUS_REPREPARE, 0), 0) << k.planned_by;
  }
}

}  // namespace
}  // namespace ov
