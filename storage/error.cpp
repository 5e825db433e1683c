// The fixed-order mapping of SQLite failures to error codes, file errors, and
// the ov_atomic savepoint behind every unit of work.
#include "storage/error.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <new>

#include "core/log.h"
#include "storage/connection_state.h"
#include "storage/db.h"

namespace ov {
namespace {

struct TriggerCode {
  std::string_view code;
  ErrorKind kind;
};

// Tried in this order; the first one found anywhere in the text wins.
constexpr std::array<TriggerCode, 19> kTriggerCodes = {{
    {"period_locked", ErrorKind::BusinessRule},
    {"account_archived", ErrorKind::BusinessRule},
    {"account_in_use", ErrorKind::BusinessRule},
    {"system_account", ErrorKind::BusinessRule},
    {"sample_book_isolated", ErrorKind::BusinessRule},
    {"book_is_being_deleted", ErrorKind::BusinessRule},
    {"entry_must_start_as_draft", ErrorKind::Integrity},
    {"entry_cannot_be_deleted", ErrorKind::Integrity},
    {"entry_book_is_fixed", ErrorKind::Integrity},
    {"invalid_status_transition", ErrorKind::Integrity},
    {"entry_too_few_lines", ErrorKind::Integrity},
    {"entry_unbalanced", ErrorKind::Integrity},
    {"revision_snapshot_missing", ErrorKind::Integrity},
    {"entry_frozen", ErrorKind::Integrity},
    {"entry_currency_violation", ErrorKind::Integrity},
    {"entry_kind_violation", ErrorKind::Integrity},
    {"interbook_invalid_pair", ErrorKind::Integrity},
    {"history_is_append_only", ErrorKind::Integrity},
    {"line_mirror_mismatch", ErrorKind::Integrity},
}};

constexpr std::string_view kOpen = "SAVEPOINT ov_atomic";
constexpr std::string_view kCommit = "RELEASE ov_atomic";
constexpr std::string_view kRollBack = "ROLLBACK TO ov_atomic; RELEASE ov_atomic";

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// SQLite itself rolled the whole transaction back (a full disk, an I/O error,
// RAISE(ROLLBACK)): the savepoint is gone and nothing of the unit survives.
// Once the unit whose savepoint was doomed has rolled back, the doom is over:
// the units around it go on as before.
void clear_doom(detail::ConnectionState& state) {
  if (state.doomed_depth != 0 && state.doomed_depth == state.atomic_depth) {
    state.lost_transaction.reset();
    state.doomed_depth = 0;
  }
}

bool transaction_gone(const detail::ConnectionState& state) {
  return state.atomic_depth > 0 && sqlite3_get_autocommit(state.db) != 0;
}

}  // namespace

SqliteFailure SqliteFailure::no_row_found() { return {SQLITE_DONE, "query returned no rows", true}; }

SqliteFailure SqliteFailure::of(sqlite3* db, int rc) {
  // SQLite out of memory is the process out of memory: thrown like any
  // allocation, so that the operation around it contains it and fails as
  // itself, instead of reading as a database error (a backup's check would
  // call a sound copy damaged for it).
  if (((db != nullptr ? sqlite3_extended_errcode(db) : rc) & 0xff) == SQLITE_NOMEM || (rc & 0xff) == SQLITE_NOMEM)
    throw std::bad_alloc();
  SqliteFailure f;
  f.code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  if (f.code == SQLITE_OK) f.code = rc;
  f.message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = f.code & 0xff;
  f.no_space = db != nullptr && (primary == SQLITE_IOERR || primary == SQLITE_FULL) && sqlite3_system_errno(db) == ENOSPC;
  return f;
}

AppError map_sqlite_error(SqliteFailure failure) {
  const std::string_view text = failure.message;
  for (const auto& t : kTriggerCodes) {
    if (has(text, t.code)) return AppError::make(t.kind, t.code);
  }
  if (has(text, "UNIQUE constraint failed")) {
    return AppError::business_rule(has(text, "idempotency_key") ? "duplicate_request" : "already_exists");
  }
  if (has(text, "FOREIGN KEY constraint failed")) return AppError::integrity("foreign_key_violation");
  if (has(text, "CHECK constraint failed") || has(text, "NOT NULL constraint failed")) {
    return AppError::integrity("constraint_violation");
  }
  if (has(text, "integer overflow")) return AppError::amount_overflow();
  if (failure.no_row) return AppError::business_rule("not_found");
  if (has(text, "database or disk is full") || failure.no_space) return AppError::environment("disk_full");
  log_error("ov_storage::error", "beklenmeyen veritabanı hatası", {{"message", text}});
  return AppError::unexpected("database_error");
}

AppError file_error(std::string_view code, std::string_view io_failure_text) {
  log_error("ov_storage::error", "dosya işlemi başarısız", {{"error", io_failure_text}, {"code", code}});
  return AppError::environment(code);
}

AppError file_error(std::string_view code, const std::error_code& io_failure) {
  return file_error(code, io_failure.message());
}

Result<Savepoint> Savepoint::begin(Connection& connection) {
  auto& state = *connection.state_;
  // Opening a savepoint now would start a fresh transaction that commits on its own.
  if (state.lost_transaction) return fail(*state.lost_transaction);
  if (state.shared_from_depth > 0 && state.atomic_depth >= state.shared_from_depth) {
    ++state.atomic_depth;
    return Savepoint(&connection, true);
  }
  if (auto opened = detail::run_batch(state, kOpen); !opened) return fail(map_sqlite_error(std::move(opened).error()));
  ++state.atomic_depth;
  return Savepoint(&connection, false);
}

Savepoint::Savepoint(Savepoint&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), shared_(other.shared_) {}

Savepoint::~Savepoint() {
  if (connection_ == nullptr) return;
  auto& state = *connection_->state_;
  // Most often this runs while an exception unwinds the unit's body, when
  // memory may be short: nothing may leave a destructor, and the unit is
  // ended (finish) whatever happens on the way.
  try {
    if (shared_) {
      if (!state.lost_transaction) {
        state.lost_transaction = map_sqlite_error(
            {SQLITE_ABORT, "a unit of work sharing its savepoint ended without committing", false});
        state.doomed_depth = state.shared_from_depth;
      }
    } else if (!transaction_gone(state)) {
      // A roll-back that fails leaves the transaction open, which the
      // connection's holder finds when it checks the connection.
      (void)detail::run_batch(state, kRollBack);
      clear_doom(state);
    }
  } catch (...) {
    state.unsound = true;
  }
  finish();
}

void Savepoint::finish() {
  Connection& connection = *connection_;
  auto& state = *connection.state_;
  connection_ = nullptr;
  if (--state.atomic_depth != 0) return;
  state.lost_transaction.reset();
  state.doomed_depth = 0;
  const bool ended = sqlite3_get_autocommit(state.db) != 0;
  // The whole transaction was undone: nothing is left to doubt.
  if (ended) state.unsound = false;
  if (state.kept_writes.empty()) return;
  std::vector<KeptWrite> kept = std::move(state.kept_writes);
  state.kept_writes.clear();
  // A transaction that could not be undone stays open around them: they
  // would end with it.
  if (!ended) return;
  for (KeptWrite& write : kept) {
    // Most often this runs while the error the records go with unwinds, or
    // is answered: nothing may leave.
    try {
      (void)unit_of_work(connection, [&] { return write(connection); });
    } catch (...) {
    }
  }
}

Status Savepoint::release() {
  auto& state = *connection_->state_;
  if (state.unsound) {
    // A shared unit failed without its doom being noted: nothing it shared
    // may be kept.
    if (!shared_ && !transaction_gone(state)) (void)detail::run_batch(state, kRollBack);
    finish();
    return fail(map_sqlite_error({SQLITE_ABORT, "a unit of work ended without its failure being noted", false}));
  }
  if (shared_) {
    std::optional<AppError> doomed = state.lost_transaction;
    finish();
    if (doomed) return fail(std::move(*doomed));
    return {};
  }
  if (state.lost_transaction && !transaction_gone(state)) {
    // A unit sharing this savepoint failed: what it did cannot be kept apart.
    AppError error = *state.lost_transaction;
    (void)detail::run_batch(state, kRollBack);
    clear_doom(state);
    finish();
    return fail(std::move(error));
  }
  if (state.lost_transaction || transaction_gone(state)) {
    // The body went on after its transaction ended: report it, never a commit.
    if (!state.lost_transaction) {
      state.lost_transaction = map_sqlite_error(
          {SQLITE_ABORT, "the transaction ended before its unit of work could commit", false});
    }
    AppError error = *state.lost_transaction;
    finish();
    return fail(std::move(error));
  }
  if (auto committed = detail::run_batch(state, kCommit); !committed) {
    AppError error = map_sqlite_error(std::move(committed).error());
    if (transaction_gone(state)) {
      if (!state.lost_transaction) state.lost_transaction = error;
    } else {
      (void)detail::run_batch(state, kRollBack);
    }
    finish();
    return fail(std::move(error));
  }
  finish();
  return {};
}

AppError Savepoint::roll_back(AppError body_error) {
  auto& state = *connection_->state_;
  if (shared_) {
    if (!state.lost_transaction) {
      state.lost_transaction = body_error;
      state.doomed_depth = state.shared_from_depth;
    }
    finish();
    return body_error;
  }
  if (transaction_gone(state)) {
    // "ROLLBACK TO" would only fail with "no such savepoint" and hide the true cause.
    if (!state.lost_transaction) state.lost_transaction = body_error;
    finish();
    return body_error;
  }
  if (auto rolled = detail::run_batch(state, kRollBack); !rolled) {
    AppError error = map_sqlite_error(std::move(rolled).error());
    finish();
    return error;
  }
  clear_doom(state);
  finish();
  return body_error;
}

void keep_past_roll_back(Connection& connection, KeptWrite write) {
  auto& state = *connection.state_;
  if (state.atomic_depth == 0) {
    (void)unit_of_work(connection, [&] { return write(connection); });
    return;
  }
  state.kept_writes.push_back(std::move(write));
}

OneSavepointScope::OneSavepointScope(Connection& connection)
    : connection_(connection), previous_(connection.state_->shared_from_depth) {
  auto& state = *connection_.state_;
  // Outside any unit there is no savepoint to share: units open their own.
  if (state.shared_from_depth == 0 && state.atomic_depth > 0) state.shared_from_depth = state.atomic_depth;
}

OneSavepointScope::~OneSavepointScope() { connection_.state_->shared_from_depth = previous_; }

}  // namespace ov
