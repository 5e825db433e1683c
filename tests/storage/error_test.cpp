// Tests of the mapping of SQLite failures to error codes and of file errors.
#include "storage/error.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/db.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::TempDir;

TEST(MapSqliteError, ChecksInTheirFixedOrder) {
  struct Case {
    std::string text;
    bool no_row;
    AppError expected;
  };
  const Case cases[] = {
      {"period_locked", false, AppError::business_rule("period_locked")},
      {"entry_unbalanced", false, AppError::integrity("entry_unbalanced")},
      {"line_mirror_mismatch", false, AppError::integrity("line_mirror_mismatch")},
      {"account_archived", false, AppError::business_rule("account_archived")},
      {"book_is_being_deleted", false, AppError::business_rule("book_is_being_deleted")},
      {"history_is_append_only", false, AppError::integrity("history_is_append_only")},
      // A code found anywhere in the text; the earlier code of the table wins.
      {"trigger said: entry_frozen here", false, AppError::integrity("entry_frozen")},
      {"entry_unbalanced and period_locked", false, AppError::business_rule("period_locked")},
      {"entry_kind_violation, system_account", false, AppError::business_rule("system_account")},
      // The trigger test is case-sensitive.
      {"PERIOD_LOCKED", false, AppError::unexpected("database_error")},
      // A trigger's code beats every constraint test.
      {"UNIQUE constraint failed: account_in_use", false, AppError::business_rule("account_in_use")},
      {"UNIQUE constraint failed: entries.book_id, entries.idempotency_key", false,
       AppError::business_rule("duplicate_request")},
      {"UNIQUE constraint failed: books.name", false, AppError::business_rule("already_exists")},
      {"UNIQUE constraint failed: index 'accounts_name_unique'", false, AppError::business_rule("already_exists")},
      // idempotency_key counts only inside a UNIQUE failure.
      {"NOT NULL constraint failed: entries.idempotency_key", false, AppError::integrity("constraint_violation")},
      {"FOREIGN KEY constraint failed", false, AppError::integrity("foreign_key_violation")},
      {"CHECK constraint failed: amount <> 0", false, AppError::integrity("constraint_violation")},
      {"NOT NULL constraint failed: books.name", false, AppError::integrity("constraint_violation")},
      {"integer overflow", false, AppError::amount_overflow()},
      // Text rules come before the no-row test, the no-row test before the full disk.
      {"query returned no rows", true, AppError::business_rule("not_found")},
      {"FOREIGN KEY constraint failed", true, AppError::integrity("foreign_key_violation")},
      {"database or disk is full", true, AppError::business_rule("not_found")},
      {"database or disk is full", false, AppError::environment("disk_full")},
      {"no row", false, AppError::unexpected("database_error")},
      {"database is locked", false, AppError::unexpected("database_error")},
      {"", false, AppError::unexpected("database_error")},
  };
  for (const auto& c : cases) {
    CaptureLog log;
    AppError got = map_sqlite_error({1, c.text, c.no_row});
    EXPECT_EQ(got, c.expected) << c.text;
    EXPECT_TRUE(got.params.empty());
    // Only the last rule logs, once, with the failure's text.
    auto lines = log.matching(LogLevel::Error, "beklenmeyen veritabanı hatası");
    if (c.expected.code == "database_error") {
      ASSERT_EQ(lines.size(), 1u) << c.text;
      EXPECT_EQ(lines[0].field("message"), c.text);
      EXPECT_EQ(log.records().size(), 1u);
    } else {
      EXPECT_TRUE(log.records().empty()) << c.text;
    }
  }
}

class MapRealFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(dir_ / "m.db");
    ASSERT_TRUE(opened.has_value());
    conn_.emplace(std::move(opened).value());
    ASSERT_TRUE(conn_->exec(R"sql(
      CREATE TABLE books (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, locked_until TEXT) STRICT;
      CREATE TABLE entries (
        id INTEGER PRIMARY KEY,
        book_id INTEGER NOT NULL REFERENCES books (id),
        date TEXT NOT NULL,
        amount INTEGER NOT NULL CHECK (amount <> 0),
        idempotency_key TEXT
      ) STRICT;
      CREATE UNIQUE INDEX entries_idem ON entries (book_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
      CREATE TABLE accounts (id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL) STRICT;
      CREATE UNIQUE INDEX accounts_name ON accounts (COALESCE(parent, 0), lower(name));
      CREATE TRIGGER entries_period BEFORE INSERT ON entries
      WHEN NEW.date <= (SELECT locked_until FROM books WHERE id = NEW.book_id)
      BEGIN SELECT RAISE(ABORT, 'period_locked'); END;
      INSERT INTO books (id, name, locked_until) VALUES (1, 'Ev', '2024-12-31');
    )sql").has_value());
  }

  AppError failure_of(std::string_view sql) {
    auto done = conn_->exec(sql);
    EXPECT_FALSE(done.has_value()) << sql;
    return done ? AppError{} : done.error();
  }

  TempDir dir_;
  std::optional<Connection> conn_;
};

TEST_F(MapRealFailures, StatementsOfTheDatabaseGetTheirCodes) {
  ASSERT_TRUE(conn_->exec("INSERT INTO entries (book_id, date, amount, idempotency_key) VALUES (1, '2025-01-02', 5, 'k1');"
                          "INSERT INTO accounts (parent, name) VALUES (NULL, 'Kasa')").has_value());
  struct Case {
    const char* sql;
    AppError expected;
  };
  const Case cases[] = {
      {"INSERT INTO entries (book_id, date, amount) VALUES (1, '2024-06-01', 5)",
       AppError::business_rule("period_locked")},
      {"INSERT INTO entries (book_id, date, amount, idempotency_key) VALUES (1, '2025-02-01', 5, 'k1')",
       AppError::business_rule("duplicate_request")},
      {"INSERT INTO books (name) VALUES ('Ev')", AppError::business_rule("already_exists")},
      {"INSERT INTO accounts (parent, name) VALUES (NULL, 'KASA')", AppError::business_rule("already_exists")},
      {"INSERT INTO entries (book_id, date, amount) VALUES (9, '2025-01-02', 5)",
       AppError::integrity("foreign_key_violation")},
      {"INSERT INTO entries (book_id, date, amount) VALUES (1, '2025-01-02', 0)",
       AppError::integrity("constraint_violation")},
      {"INSERT INTO books (name) VALUES (NULL)", AppError::integrity("constraint_violation")},
      {"INSERT INTO entries (book_id, date, amount) VALUES (1, '2025-01-02', 9223372036854775807);"
       "INSERT INTO entries (book_id, date, amount) VALUES (1, '2025-01-03', 9223372036854775807);"
       "SELECT SUM(amount) FROM entries",
       AppError::amount_overflow()},
  };
  CaptureLog log;
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.sql), c.expected) << c.sql;
  EXPECT_TRUE(log.records().empty());
}

TEST_F(MapRealFailures, StrictColumnRefusingTextIsDatabaseErrorAndLogsOnce) {
  CaptureLog log;
  EXPECT_EQ(failure_of("INSERT INTO entries (book_id, date, amount) VALUES (1, '2025-01-02', 'beş')"),
            AppError::unexpected("database_error"));
  auto lines = log.matching(LogLevel::Error, "beklenmeyen veritabanı hatası");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].field("message").find("cannot store TEXT value in INTEGER column"), std::string::npos);
  EXPECT_EQ(log.records().size(), 1u);
}

TEST(FileError, IsEnvironmentWithTheCallersCodeAndOneLogLine) {
  CaptureLog log;
  AppError error = file_error("restore_failed", "No space left on device");
  EXPECT_EQ(error, AppError::environment("restore_failed"));
  EXPECT_EQ(error.message_key, "errors.restore_failed");
  auto lines = log.records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_EQ(lines[0].message, "dosya işlemi başarısız");
  EXPECT_EQ(lines[0].fields, (std::vector<LogField>{{"error", "No space left on device"}, {"code", "restore_failed"}}));

  log.clear();
  AppError from_code = file_error("backup_failed", std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(from_code, AppError::environment("backup_failed"));
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].field("error"), std::make_error_code(std::errc::permission_denied).message());
}

}  // namespace
}  // namespace ov
