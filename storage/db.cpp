// Opening, configuring, batching on and closing the one SQLite connection, and
// its least-recently-used cache of prepared statements.
#include "storage/db.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/log.h"
#include "storage/connection_state.h"
#include "storage/utf8.h"

namespace ov {
namespace detail {

ConnectionState::~ConnectionState() {
  finalize_cache();
  if (db != nullptr) sqlite3_close_v2(db);
}

void ConnectionState::finalize_cache() {
  cache_index.clear();
  for (auto& entry : cache) sqlite3_finalize(entry.stmt);
  cache.clear();
}

SqliteFailure ConnectionState::failure(int rc) const { return SqliteFailure::of(db, rc); }

void ConnectionState::note_possible_rollback(const AppError& error) {
  if (atomic_depth > 0 && !lost_transaction && sqlite3_get_autocommit(db) != 0) lost_transaction = error;
}

std::expected<void, SqliteFailure> run_batch(ConnectionState& state, std::string_view sql) {
  const char* rest = sql.data();
  const char* end = sql.data() + sql.size();
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(state.db, rest, static_cast<int>(end - rest), &raw, &tail);
    // Finalized however this ends: describing a failure throws when SQLite
    // ran out of memory, and a statement left behind would keep its read
    // open on the connection for good.
    const std::unique_ptr<sqlite3_stmt, Finalize> stmt(raw);
    if (rc != SQLITE_OK) return std::unexpected(state.failure(rc));
    if (!stmt) break;  // only blanks or comments were left
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::unexpected(state.failure(rc));
    rest = tail;
  }
  return {};
}

}  // namespace detail

namespace {

constexpr std::string_view kConnectionSettings =
    "\n    PRAGMA foreign_keys = ON;\n    PRAGMA journal_mode = WAL;\n    PRAGMA synchronous = FULL;\n"
    "    PRAGMA busy_timeout = 5000;\n    PRAGMA trusted_schema = OFF;\n";

// Prepares exactly one statement; anything but blanks and comments after it is refused.
Result<sqlite3_stmt*> prepare_one(detail::ConnectionState& state, std::string_view sql) {
  if (state.lost_transaction) return fail(*state.lost_transaction);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(state.db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) return fail(map_sqlite_error(state.failure(rc)));
  if (stmt == nullptr) return fail(map_sqlite_error({SQLITE_MISUSE, "statement text holds no statement", false}));
  const char* end = sql.data() + sql.size();
  if (tail != nullptr && tail < end) {
    sqlite3_stmt* extra = nullptr;
    rc = sqlite3_prepare_v2(state.db, tail, static_cast<int>(end - tail), &extra, nullptr);
    if (rc != SQLITE_OK || extra != nullptr) {
      sqlite3_finalize(extra);
      sqlite3_finalize(stmt);
      return fail(map_sqlite_error({SQLITE_MISUSE, "statement text holds more than one statement", false}));
    }
  }
  return stmt;
}

}  // namespace

Connection::Connection(std::unique_ptr<detail::ConnectionState> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

Status Connection::exec(std::string_view sql) {
  if (state_->lost_transaction) return fail(*state_->lost_transaction);
  auto done = detail::run_batch(*state_, sql);
  if (!done) {
    AppError error = map_sqlite_error(std::move(done).error());
    state_->note_possible_rollback(error);
    return fail(std::move(error));
  }
  return {};
}

std::expected<void, SqliteFailure> Connection::exec_unmapped(std::string_view sql) {
  if (state_->lost_transaction) {
    return std::unexpected(SqliteFailure{SQLITE_ABORT, "the transaction was rolled back after an earlier failure", false});
  }
  return detail::run_batch(*state_, sql);
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = OV_TRY(prepare_one(*state_, sql));
  return Statement(state_.get(), stmt, nullptr);
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
  auto& st = *state_;
  if (auto found = st.cache_index.find(sql); found != st.cache_index.end()) {
    auto it = found->second;
    // The same text already stepping further up the call stack gets a private copy.
    if (it->in_use) return prepare(sql);
    st.cache.splice(st.cache.begin(), st.cache, it);
    it->in_use = true;
    return Statement(&st, it->stmt, &*it);
  }
  sqlite3_stmt* stmt = OV_TRY(prepare_one(st, sql));
  // From here on an allocation may fail: the cache is changed only in steps
  // that cannot, so it never keeps an entry its index does not know.
  struct Unplaced {
    sqlite3_stmt* stmt;
    ~Unplaced() { sqlite3_finalize(stmt); }
  } unplaced{stmt};
  if (st.cache.size() >= kStatementCacheSize) {
    auto victim = st.cache.end();
    for (auto it = st.cache.end(); it != st.cache.begin();) {
      --it;
      if (!it->in_use) {
        victim = it;
        break;
      }
    }
    // Every cached statement is stepping right now: this one is used once and finalized.
    if (victim == st.cache.end()) return Statement(&st, std::exchange(unplaced.stmt, nullptr), nullptr);
    st.cache_index.erase(victim->sql);
    sqlite3_finalize(victim->stmt);
    st.cache.erase(victim);
  }
  std::list<detail::CachedStatement> node;
  node.push_back(detail::CachedStatement{std::string(sql), stmt, true});
  auto it = node.begin();
  st.cache_index.emplace(it->sql, it);  // all or nothing
  st.cache.splice(st.cache.begin(), node);
  unplaced.stmt = nullptr;
  return Statement(&st, stmt, &*it);
}

Result<std::int64_t> Connection::query_int64(std::string_view sql) {
  Statement stmt = OV_TRY(prepare(sql));
  OV_TRY(stmt.step_row());
  return stmt.column_int64(0);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(state_->db); }
std::int64_t Connection::changes() const { return sqlite3_changes64(state_->db); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(state_->db) == 0; }
bool Connection::is_cached(std::string_view sql) const { return state_->cache_index.contains(sql); }
std::size_t Connection::cached_count() const { return state_->cache.size(); }
sqlite3* Connection::handle() const { return state_->db; }
detail::PostedMonthSumsMemo& Connection::posted_month_sums() { return state_->posted_month_sums; }

namespace {

bool any_statement_stepping(sqlite3* db) noexcept {
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
    if (sqlite3_stmt_busy(s)) return true;
  }
  return false;
}

bool any_cached_held(const detail::ConnectionState& st) noexcept {
  return std::any_of(st.cache.begin(), st.cache.end(), [](const detail::CachedStatement& c) { return c.in_use; });
}

}  // namespace

bool Connection::settled() const noexcept {
  const auto& st = *state_;
  return !st.unsound && st.atomic_depth == 0 && st.shared_from_depth == 0 && !any_cached_held(st) &&
         sqlite3_get_autocommit(st.db) != 0 && !any_statement_stepping(st.db);
}

bool Connection::settle() noexcept {
  auto& st = *state_;
  st.posted_month_sums.accounts.clear();
  st.posted_month_sums.stamp.reset();
  if (settled()) return true;
  // A live unit of work or statement belongs to a holder that has not
  // ended: rolling back under it would pull its work away.
  if (st.atomic_depth != 0 || st.shared_from_depth != 0 || any_cached_held(st) || any_statement_stepping(st.db))
    return false;
  // Plain sqlite3_exec: nothing here may throw, and a failure's text is not wanted.
  if (sqlite3_get_autocommit(st.db) == 0 && sqlite3_exec(st.db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  st.unsound = false;
  st.lost_transaction.reset();
  st.doomed_depth = 0;
  return settled();
}

Result<Connection> open_database(const std::filesystem::path& path) {
  const std::string& native = path.native();
  auto refuse = [](std::string_view why) {
    log_error("ov_storage::db", "veritabanı açılamadı", {{"error", why}});
    return fail(AppError::environment("database_open_failed"));
  };
  if (native.find('\0') != std::string::npos) return refuse("the path holds a NUL character");
  if (!is_valid_utf8(native)) return refuse("the path is not valid UTF-8 text");

  auto state = std::make_unique<detail::ConnectionState>();
  int rc = sqlite3_open_v2(native.c_str(), &state->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // As for every statement: SQLite out of memory is the process out of
    // memory, a fault to be contained further out, not a file that cannot be opened.
    if ((rc & 0xff) == SQLITE_NOMEM) throw std::bad_alloc();
    std::string why = state->db != nullptr ? sqlite3_errmsg(state->db) : sqlite3_errstr(rc);
    return refuse(why);  // the state's destructor closes the half-open handle
  }
  state->open_file = std::make_unique<ConnectionFile>(path);
  sqlite3_extended_result_codes(state->db, 1);
  // Plans never depend on bound values. Otherwise SQLite prepares a cached
  // statement again on its next step whenever a parameter it planned by is
  // bound afresh: a `LIMIT ?`, a `LIKE ?`, and `x = ?` while x holds 0 or 1
  // (so every statement over book 1), which for a page of a few rows cost
  // several times its run. Every book is also planned alike.
  if (sqlite3_db_config(state->db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr) != SQLITE_OK) {
    return refuse("the query planner stability guarantee could not be set");
  }
  Connection connection(std::move(state));
  OV_TRY(connection.exec(kConnectionSettings));
  // Statement journals (the undo record of a nested savepoint) and temporary
  // tables stay in memory, so that posting writes nothing beside the WAL.
  OV_TRY(connection.exec("PRAGMA temp_store = MEMORY"));
  std::int64_t foreign_keys = OV_TRY(connection.query_int64("PRAGMA foreign_keys"));
  if (foreign_keys != 1) return fail(AppError::integrity("foreign_keys_disabled"));
  return connection;
}

Status checkpoint_wal(Connection connection) {
  auto state = std::move(connection.state_);
  // A failed checkpoint leaves the log for SQLite to replay on the next open;
  // the close goes ahead whatever it met, running out of memory included.
  try {
    if (auto folded = detail::run_batch(*state, "PRAGMA wal_checkpoint(TRUNCATE);"); !folded) {
      (void)map_sqlite_error(std::move(folded).error());
    }
  } catch (...) {
  }
  state->finalize_cache();
  int rc = sqlite3_close(state->db);
  if (rc != SQLITE_OK) {
    AppError error = map_sqlite_error(state->failure(rc));
    return fail(std::move(error));  // the state's destructor releases the handle with close_v2
  }
  state->db = nullptr;
  return {};
}

}  // namespace ov
