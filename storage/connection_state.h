// Internal: what a Connection owns, shared with its statements and savepoints.
#pragma once

#include <sqlite3.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "storage/connection_files.h"
#include "storage/error.h"
#include "storage/posted_month_sums.h"

namespace ov::detail {

struct CachedStatement {
  std::string sql;
  sqlite3_stmt* stmt = nullptr;
  bool in_use = false;
};

struct ConnectionState {
  sqlite3* db = nullptr;
  // Most recently used first; eviction takes the last one that is not in use.
  std::list<CachedStatement> cache;
  std::unordered_map<std::string_view, std::list<CachedStatement>::iterator> cache_index;
  // Open units of work on this connection.
  int atomic_depth = 0;
  // While this many units or more are open, a new unit shares the innermost
  // one's savepoint (a OneSavepointScope is open); 0 when every unit opens its own.
  int shared_from_depth = 0;
  // The depth of the unit whose savepoint a failed sharing unit doomed (its
  // error is in lost_transaction until that unit rolls back); 0 when none.
  int doomed_depth = 0;
  // Set when SQLite rolled back the whole transaction under an open unit of
  // work; every later statement and unit fails with it until the outermost ends.
  std::optional<AppError> lost_transaction;
  // A unit of work's guard could not do its part on the way out of an
  // exception (no memory to note a doom): what the units hold can no longer
  // be vouched for, so none of them commits again, and the holder of the
  // connection that unwound marks it unusable.
  bool unsound = false;
  // Writes kept past the roll-back of the units open now (keep_past_roll_back),
  // made once the outermost one has ended.
  std::vector<KeptWrite> kept_writes;
  // Each account's posted line sums month by month, as this connection last read them.
  PostedMonthSumsMemo posted_month_sums;
  // The file counted as open for as long as the handle is: released after it closes.
  std::unique_ptr<ConnectionFile> open_file;

  ConnectionState() = default;
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;
  ~ConnectionState();

  void finalize_cache();
  // SQLite's current failure on this connection.
  SqliteFailure failure(int rc) const;
  // After a failed step: notes it when SQLite has ended the transaction under a unit of work.
  void note_possible_rollback(const AppError& error);
};

// SQLite's own text form of the statement batch runner, without mapping.
std::expected<void, SqliteFailure> run_batch(ConnectionState& state, std::string_view sql);

}  // namespace ov::detail
