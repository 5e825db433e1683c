// The single SQLite connection: opening with the connection settings, statement
// batches, the cache of prepared statements, and closing with a WAL checkpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/error.h"
#include "storage/error.h"
#include "storage/statement.h"

struct sqlite3;

namespace ov {
namespace detail {
struct PostedMonthSumsMemo;
}

inline constexpr std::size_t kStatementCacheSize = 16;

// Owns one sqlite3 handle, opened without SQLite's connection mutex: the owner
// serialises every use. Movable; statements and savepoints must not outlive it.
class Connection {
 public:
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();  // closes quietly; use checkpoint_wal to close and learn the outcome

  // Runs a batch of statements in turn, each stepped once; stops at the first failure.
  Status exec(std::string_view sql);
  // The same, but hands back SQLite's failure instead of mapping (and logging) it.
  std::expected<void, SqliteFailure> exec_unmapped(std::string_view sql);

  // Prepares one statement for this call only; finalized when dropped.
  Result<Statement> prepare(std::string_view sql);
  // Takes the statement from the cache (prepared once, keyed by its full text).
  Result<Statement> prepare_cached(std::string_view sql);

  // A single-row query reading one integer from column 0; no row is `not_found`.
  Result<std::int64_t> query_int64(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // True while a transaction is open (SQLite is not in autocommit mode).
  bool in_transaction() const;

  // Whether the statement with this exact text sits in the cache now.
  bool is_cached(std::string_view sql) const;
  std::size_t cached_count() const;

  // Whether the connection is as every call leaves it: no transaction open
  // (no unit of work, BEGIN or savepoint left behind), no statement stepping,
  // and no unit's guard that failed to undo its part. Allocates nothing.
  bool settled() const noexcept;
  // After a holder failed, undoes what it left half-done that nothing of it
  // holds any more: an open transaction (a unit of work whose roll-back
  // failed, or a BEGIN or savepoint unwound past) is rolled back whole, which
  // leaves the database as it was before that holder began, since every
  // holder begins on a settled connection. The memos filled through the
  // connection are dropped, as the failure may have cut a filling short. A
  // unit of work or a statement that a live owner still holds is left alone.
  // Whether the connection is settled afterwards: SQLite's roll-back itself
  // may fail for want of memory, and is then tried again later.
  bool settle() noexcept;

  // The raw handle, for SQLite interfaces not wrapped here (the online backup).
  sqlite3* handle() const;
  // The memo of balances before a day; it lives and dies with this connection.
  detail::PostedMonthSumsMemo& posted_month_sums();

 private:
  friend Result<Connection> open_database(const std::filesystem::path& path);
  friend Status checkpoint_wal(Connection connection);
  friend class Savepoint;
  friend class OneSavepointScope;
  friend void keep_past_roll_back(Connection& connection, KeptWrite write);
  explicit Connection(std::unique_ptr<detail::ConnectionState> state);
  std::unique_ptr<detail::ConnectionState> state_;  // kept on the heap so statements may point at it
};

// Opens (creating when missing) a database file with the connection settings.
Result<Connection> open_database(const std::filesystem::path& path);

// Folds the write-ahead log into the file and closes the connection, which is
// gone afterwards whatever the outcome; only a refused close is reported.
Status checkpoint_wal(Connection connection);

}  // namespace ov
