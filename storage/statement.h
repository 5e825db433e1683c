// A prepared SQLite statement: bind by index, step, and read typed columns
// under the row-reading rules (wrong storage class, NULL or bad UTF-8 fail).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct sqlite3_stmt;

namespace ov {

namespace detail {
struct ConnectionState;
struct CachedStatement;
}  // namespace detail

// Made by Connection::prepare or Connection::prepare_cached; must not outlive
// its connection. Parameter indexes start at 1 (?1), column indexes at 0.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();  // finalizes it, or resets it and gives it back to the cache

  // Binding never fails on the spot: the first failure is returned by the next step.
  Statement& bind_int64(int index, std::int64_t value);
  Statement& bind_text(int index, std::string_view value);
  Statement& bind_null(int index);
  Statement& bind_blob(int index, std::span<const std::uint8_t> value);
  Statement& bind_optional_int64(int index, const std::optional<std::int64_t>& value);
  Statement& bind_optional_text(int index, const std::optional<std::string>& value);

  // Advances one row: true when a row is ready to read, false when done.
  Result<bool> step();
  // Steps once and ignores any row (an INSERT, UPDATE, DELETE or pragma).
  Status run();
  // Steps once and requires a row; none is `not_found`.
  Status step_row();
  // Back to the start with every parameter cleared, ready to bind again.
  void reset();

  int column_count() const;
  // True when the current row holds NULL in that column.
  bool column_is_null(int column) const;
  // Typed reads of the current row. A NULL where a value is required, a value
  // of another storage class, invalid UTF-8, or no current row: database_error.
  Result<std::int64_t> column_int64(int column) const;
  Result<std::optional<std::int64_t>> column_optional_int64(int column) const;
  Result<std::string> column_text(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;
  Result<std::vector<std::uint8_t>> column_blob(int column) const;

  // The SQL text it was prepared from.
  std::string_view sql() const;

 private:
  friend class Connection;
  Statement(detail::ConnectionState* state, sqlite3_stmt* stmt, detail::CachedStatement* cached)
      : state_(state), stmt_(stmt), cached_(cached) {}
  Result<int> checked_column(int column, int wanted_type, bool allow_null) const;
  void note_bind(int rc);
  void release();

  detail::ConnectionState* state_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  detail::CachedStatement* cached_ = nullptr;  // set when it belongs to the cache
  int bind_error_ = 0;  // SQLite's code of the first failed bind, 0 when none
  bool has_row_ = false;
};

}  // namespace ov
