// Helpers of the schema tests: databases built to a chosen schema version and
// rows of books, accounts and entries written with plain SQL.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "storage/db.h"
#include "storage/error.h"
#include "storage/migrations.h"
#include "support/temp_dir.h"

namespace ov::testing {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

inline constexpr std::string_view kStamp = "2026-01-01T00:00:00Z";

inline Connection open_ok(const std::filesystem::path& path) {
  auto connection = open_database(path);
  if (!connection) ADD_FAILURE() << "open_database: " << connection.error().one_line();
  return std::move(connection).value();
}

// Leaves the file as a program of that schema version would have: the
// embedded steps up to `version` and the version number, nothing more.
inline void build_to_version(Connection& connection, std::int64_t version) {
  for (const MigrationStep& step : migration_steps()) {
    if (step.version > version) break;
    auto done = connection.exec_unmapped(step.sql);
    ASSERT_TRUE(done.has_value()) << "step " << step.version << ": " << done.error().message;
  }
  ASSERT_TRUE(connection.exec("PRAGMA user_version=" + std::to_string(version)).has_value());
}

// Binds the values to ?1, ?2, ... and runs the statement once.
inline Status run_sql(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values = {}) {
  Statement statement = OV_TRY(connection.prepare(sql));
  int index = 1;
  for (const SqlValue& value : values) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      statement.bind_int64(index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      statement.bind_text(index, *text);
    } else {
      statement.bind_null(index);
    }
    ++index;
  }
  return statement.run();
}

inline void must(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values = {}) {
  auto done = run_sql(connection, sql, values);
  ASSERT_TRUE(done.has_value()) << sql << ": " << done.error().one_line();
}

inline std::int64_t count(Connection& connection, std::string_view sql) {
  auto value = connection.query_int64(sql);
  EXPECT_TRUE(value.has_value()) << sql << ": " << value.error().one_line();
  return value.value_or(-1);
}

inline std::optional<std::string> text_or_null(Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return std::nullopt;
  auto row = statement->step_row();
  EXPECT_TRUE(row.has_value()) << sql << ": " << row.error().one_line();
  if (!row) return std::nullopt;
  auto text = statement->column_optional_text(0);
  EXPECT_TRUE(text.has_value()) << sql;
  return text.value_or(std::nullopt);
}

inline std::string text(Connection& connection, std::string_view sql) {
  return text_or_null(connection, sql).value_or("<NULL>");
}

// SQLite's own message for a statement batch that must fail, or "" when it succeeded.
inline std::string raw_failure(Connection& connection, std::string_view sql) {
  auto done = connection.exec_unmapped(sql);
  return done ? std::string() : done.error().message;
}

inline std::int64_t add_book(Connection& c, std::string_view name, std::string_view currency = "TRY",
                             std::int64_t is_sample = 0) {
  must(c, "INSERT INTO books (name, base_currency, is_sample, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
       {std::string(name), std::string(currency), is_sample, std::string(kStamp)});
  return c.last_insert_rowid();
}

inline std::int64_t add_account(Connection& c, std::int64_t book, std::string_view type, std::string_view subtype,
                                std::string_view name, std::string_view currency = "TRY", std::int64_t is_system = 0) {
  must(c,
       "INSERT INTO accounts (book_id, type, subtype, name, currency, is_system, created_at)"
       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
       {book, std::string(type), std::string(subtype), std::string(name), std::string(currency), is_system,
        std::string(kStamp)});
  return c.last_insert_rowid();
}

inline std::int64_t add_draft(Connection& c, std::int64_t book, std::string_view kind, std::string_view date,
                              std::int64_t revision = 1) {
  must(c,
       "INSERT INTO entries (book_id, date, kind, status, revision, created_at, updated_at)"
       " VALUES (?1, ?2, ?3, 'DRAFT', ?4, ?5, ?5)",
       {book, std::string(date), std::string(kind), revision, std::string(kStamp)});
  return c.last_insert_rowid();
}

// A line in the book's base currency, dated like its entry.
inline void add_line(Connection& c, std::int64_t entry, std::int64_t line_no, std::int64_t account,
                     std::int64_t amount, std::string_view currency = "TRY") {
  must(c,
       "INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, amount, currency)"
       " SELECT id, book_id, ?2, date, ?3, ?4, ?5 FROM entries WHERE id = ?1",
       {entry, line_no, account, amount, std::string(currency)});
}

inline void post(Connection& c, std::int64_t entry) {
  must(c, "UPDATE entries SET status = 'POSTED' WHERE id = ?1", {entry});
}

// One book in TRY with the accounts most tests need.
struct Ledger {
  std::int64_t book = 0;
  std::int64_t cash = 0;
  std::int64_t bank = 0;
  std::int64_t usd_bank = 0;
  std::int64_t card = 0;
  std::int64_t expense = 0;
  std::int64_t income = 0;
  std::int64_t opening = 0;  // a system account

  static Ledger make(Connection& c, std::string_view name = "Ev") {
    Ledger l;
    l.book = add_book(c, name);
    l.cash = add_account(c, l.book, "ASSET", "CASH", "Kasa");
    l.bank = add_account(c, l.book, "ASSET", "BANK", "Banka");
    l.usd_bank = add_account(c, l.book, "ASSET", "BANK", "Dolar hesabı", "USD");
    l.card = add_account(c, l.book, "LIABILITY", "CREDIT_CARD", "Kart");
    l.expense = add_account(c, l.book, "EXPENSE", "EXPENSE_CATEGORY", "Market");
    l.income = add_account(c, l.book, "INCOME", "INCOME_CATEGORY", "Maaş");
    l.opening = add_account(c, l.book, "EQUITY", "OPENING", "Açılış", "TRY", 1);
    return l;
  }

  // A posted expense of `amount` paid in cash.
  std::int64_t expense_entry(Connection& c, std::string_view date, std::int64_t amount) const {
    const std::int64_t entry = add_draft(c, book, "EXPENSE", date);
    add_line(c, entry, 1, expense, amount);
    add_line(c, entry, 2, cash, -amount);
    post(c, entry);
    return entry;
  }
};

// A fresh database at the latest version, opened with the connection settings.
struct FreshDatabase {
  TempDir dir;
  Connection db;

  FreshDatabase() : db(open_ok(dir / "orvanta.db")) {
    auto migrated = run_migrations(db);
    if (!migrated) ADD_FAILURE() << "run_migrations: " << migrated.error().one_line();
  }
};

}  // namespace ov::testing
