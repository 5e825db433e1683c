// How failures of SQLite and of file operations become AppError records, and
// the unit of work (savepoint ov_atomic) that makes a writing operation whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/error.h"

struct sqlite3;

namespace ov {

class Connection;

// A failure of the SQLite layer before it has been given a code of ours.
struct SqliteFailure {
  int code = 1;          // SQLite's extended result code (SQLITE_ERROR when none applies)
  std::string message;   // the display text: SQLite's message, or the access layer's own text
  bool no_row = false;   // a query that expects exactly one row found none
  // An I/O error whose cause was no space left on the device: SQLite names
  // only some of those "database or disk is full" (growing the WAL index, for
  // one, fails as a plain I/O error).
  bool no_space = false;

  // The failure of a single-row query that found no row.
  static SqliteFailure no_row_found();
  // The current failure of a connection (null: none yet) after `rc`. Throws
  // std::bad_alloc when the failure is SQLite running out of memory.
  static SqliteFailure of(sqlite3* db, int rc);
};

// The one place where database failures get codes; logs only unrecognised ones.
AppError map_sqlite_error(SqliteFailure failure);

// A failed file operation of backup or restore: logs it and returns `code` (Environment).
AppError file_error(std::string_view code, std::string_view io_failure_text);
AppError file_error(std::string_view code, const std::error_code& io_failure);

// Guard for one unit of work: opens "SAVEPOINT ov_atomic"; rolls it back on
// destruction unless released. Guards nest; the innermost must end first.
// Inside a OneSavepointScope a nested guard opens nothing of its own.
class Savepoint {
 public:
  // Opens the savepoint; fails with the mapped error (or with the failure that
  // already ended the enclosing unit's transaction).
  static Result<Savepoint> begin(Connection& connection);

  Savepoint(Savepoint&& other) noexcept;
  Savepoint& operator=(Savepoint&&) = delete;
  Savepoint(const Savepoint&) = delete;
  ~Savepoint();

  // Commits this unit's work into the enclosing one (or the database when outermost).
  Status release();
  // Undoes this unit's work after the body failed with `body_error`; returns the
  // error the unit of work ends with.
  AppError roll_back(AppError body_error);

 private:
  Savepoint(Connection* connection, bool shared) : connection_(connection), shared_(shared) {}
  void finish();
  Connection* connection_ = nullptr;  // null once released or rolled back
  bool shared_ = false;               // uses the enclosing unit's savepoint
};

// For the life of the scope, the units of work opened inside the innermost
// open unit share its one savepoint instead of nesting their own: a long
// all-or-nothing run (an import posting thousands of rows) then journals each
// changed page once, not once per row. A nested unit that fails cannot undo
// its own part, so it dooms the enclosing unit: every later statement fails
// with its error and the enclosing unit can only roll back. Only a body that
// treats any nested failure as its own may open one.
class OneSavepointScope {
 public:
  explicit OneSavepointScope(Connection& connection);
  ~OneSavepointScope();
  OneSavepointScope(const OneSavepointScope&) = delete;
  OneSavepointScope& operator=(const OneSavepointScope&) = delete;

 private:
  Connection& connection_;
  int previous_ = 0;
};

// A write that must stay when the unit of work it is made in rolls back:
// the record of a failure (a failed backup noted, a wrong password counted)
// made on the way to the error that undoes everything else. Outside any unit
// of work it runs at once; inside one, once the outermost unit has ended,
// committed or rolled back, in a unit of its own. A record that cannot be
// written is dropped, as is one whose transaction could not be undone.
using KeptWrite = std::function<Status(Connection&)>;
void keep_past_roll_back(Connection& connection, KeptWrite write);

// Runs `body` (returning Result<T> or Status) inside one unit of work: its
// result when it and the commit succeed, otherwise an error and nothing kept.
template <class Body>
auto unit_of_work(Connection& connection, Body&& body) -> std::invoke_result_t<Body&> {
  using R = std::invoke_result_t<Body&>;
  auto savepoint = Savepoint::begin(connection);
  if (!savepoint) return R(std::unexpect, std::move(savepoint).error());
  R result = std::invoke(body);
  if (!result) return R(std::unexpect, savepoint->roll_back(std::move(result).error()));
  if (auto committed = savepoint->release(); !committed) return R(std::unexpect, std::move(committed).error());
  return result;
}

}  // namespace ov
