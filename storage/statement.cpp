// Binding, stepping and the checked column reads of a prepared statement.
#include "storage/statement.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "storage/connection_state.h"
#include "storage/utf8.h"

namespace ov {
namespace {

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
  }
}

// The text names the column only by index: a stored value must never reach
// the error mapping, where it could pass for a trigger's code.
AppError read_failure(int column, std::string_view what) {
  return map_sqlite_error({SQLITE_MISMATCH, "column " + std::to_string(column) + ": " + std::string(what), false});
}

}  // namespace

Statement::Statement(Statement&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cached_(std::exchange(other.cached_, nullptr)),
      bind_error_(other.bind_error_),
      has_row_(other.has_row_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::exchange(other.state_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cached_ = std::exchange(other.cached_, nullptr);
    bind_error_ = other.bind_error_;
    has_row_ = other.has_row_;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (cached_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->in_use = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cached_ = nullptr;
  state_ = nullptr;
}

void Statement::note_bind(int rc) {
  if (rc != SQLITE_OK && bind_error_ == 0) bind_error_ = rc;
}

Statement& Statement::bind_int64(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_text(int index, std::string_view value) {
  // A non-null pointer even for empty text, so that it binds '' and not NULL.
  note_bind(sqlite3_bind_text64(stmt_, index, value.empty() ? "" : value.data(), value.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
  static const std::uint8_t kEmpty = 0;
  note_bind(sqlite3_bind_blob64(stmt_, index, value.empty() ? &kEmpty : value.data(), value.size(), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_optional_int64(int index, const std::optional<std::int64_t>& value) {
  return value ? bind_int64(index, *value) : bind_null(index);
}

Statement& Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
  has_row_ = false;
  if (state_->lost_transaction) return fail(*state_->lost_transaction);
  if (bind_error_ != 0) {
    return fail(map_sqlite_error({bind_error_, std::string("binding a parameter failed: ") + sqlite3_errstr(bind_error_), false}));
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    has_row_ = true;
    return true;
  }
  if (rc == SQLITE_DONE) return false;
  SqliteFailure failure = state_->failure(rc);
  sqlite3_reset(stmt_);
  AppError error = map_sqlite_error(std::move(failure));
  state_->note_possible_rollback(error);
  return fail(std::move(error));
}

Status Statement::run() {
  OV_TRY(step());
  return {};
}

Status Statement::step_row() {
  if (!OV_TRY(step())) return fail(map_sqlite_error(SqliteFailure::no_row_found()));
  return {};
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = 0;
  has_row_ = false;
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Result<int> Statement::checked_column(int column, int wanted_type, bool allow_null) const {
  if (!has_row_) return fail(read_failure(column, "read without a current row"));
  if (column < 0 || column >= sqlite3_column_count(stmt_)) return fail(read_failure(column, "no such column"));
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL && allow_null) return type;
  if (type != wanted_type) {
    return fail(read_failure(column, "expected " + std::string(type_name(wanted_type)) + ", found " +
                                         std::string(type_name(type))));
  }
  return type;
}

bool Statement::column_is_null(int column) const {
  return has_row_ && column >= 0 && column < sqlite3_column_count(stmt_) &&
         sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Result<std::int64_t> Statement::column_int64(int column) const {
  OV_TRY(checked_column(column, SQLITE_INTEGER, false));
  return sqlite3_column_int64(stmt_, column);
}

Result<std::optional<std::int64_t>> Statement::column_optional_int64(int column) const {
  if (OV_TRY(checked_column(column, SQLITE_INTEGER, true)) == SQLITE_NULL) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<std::string> Statement::column_text(int column) const {
  OV_TRY(checked_column(column, SQLITE_TEXT, false));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  std::string text = data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  if (!is_valid_utf8(text)) return fail(read_failure(column, "text is not valid UTF-8"));
  return text;
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (column_is_null(column)) return std::optional<std::string>();
  return std::optional<std::string>(OV_TRY(column_text(column)));
}

Result<std::vector<std::uint8_t>> Statement::column_blob(int column) const {
  OV_TRY(checked_column(column, SQLITE_BLOB, false));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return std::vector<std::uint8_t>();
  return std::vector<std::uint8_t>(data, data + size);
}

std::string_view Statement::sql() const {
  const char* text = sqlite3_sql(stmt_);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace ov
