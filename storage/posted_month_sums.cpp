// The memo is filled lazily, one account's slice of lines_ledger at a time,
// and dropped whole whenever the database may have changed under it. It lives
// in the connection's own state, so it is used under the same lock as the
// connection and goes with it when the file is closed, restored or opened
// again. Its size is bounded by the book's accounts times the months their
// lines fall in.
#include "storage/posted_month_sums.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "storage/db.h"

namespace ov {

const std::string_view detail::kAccountLinesSql =
    "SELECT entry_date, amount, foreign_amount FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 ORDER BY entry_date";
const std::string_view detail::kMonthStartLinesSql =
    "SELECT amount, foreign_amount FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date >= ?3 AND entry_date < ?4";

namespace {

using detail::kAccountLinesSql;
using detail::kMonthStartLinesSql;

using detail::AccountMonthSums;
using detail::MonthLineSums;
using detail::MonthSumsStamp;
using detail::PostedMonthSumsMemo;

constexpr std::size_t kMonthKeyBytes = 7;  // "YYYY-MM"

// Read through the raw handle: a failure here is never reported, the plain
// statement runs instead and reports it as it always has.
constexpr std::string_view kVersionsSql =
    "SELECT d.data_version, s.schema_version FROM pragma_data_version d, pragma_schema_version s";

struct StatementCloser {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

RawStatement prepare_raw(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return RawStatement(stmt);
}

// Adds one line; false when a sum by sign would leave 64 bits.
bool add_line(SignedLineSums& sums, std::int64_t amount, sqlite3_stmt* stmt, int foreign_column) {
  std::int64_t& side = amount > 0 ? sums.positive : sums.negative;
  if (__builtin_add_overflow(side, amount, &side)) return false;
  if (sqlite3_column_type(stmt, foreign_column) == SQLITE_NULL) return true;
  const std::int64_t foreign = sqlite3_column_int64(stmt, foreign_column);
  std::int64_t& foreign_side = foreign > 0 ? sums.foreign_positive : sums.foreign_negative;
  return !__builtin_add_overflow(foreign_side, foreign, &foreign_side);
}

bool add_sums(SignedLineSums& into, const SignedLineSums& more) {
  return !__builtin_add_overflow(into.positive, more.positive, &into.positive) &&
         !__builtin_add_overflow(into.negative, more.negative, &into.negative) &&
         !__builtin_add_overflow(into.foreign_positive, more.foreign_positive, &into.foreign_positive) &&
         !__builtin_add_overflow(into.foreign_negative, more.foreign_negative, &into.foreign_negative);
}

std::optional<MonthSumsStamp> read_stamp(sqlite3* db) {
  RawStatement stmt = prepare_raw(db, kVersionsSql);
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return MonthSumsStamp{sqlite3_total_changes64(db), sqlite3_column_int64(stmt.get(), 0),
                        sqlite3_column_int64(stmt.get(), 1)};
}

// One account's posted lines bucketed by the first seven bytes of their
// date; nothing on a failure, so that nothing half-read is kept.
std::optional<AccountMonthSums> read_account(sqlite3* db, std::int64_t book_id, std::int64_t account_id) {
  RawStatement stmt = prepare_raw(db, kAccountLinesSql);
  if (!stmt) return std::nullopt;
  sqlite3_bind_int64(stmt.get(), 1, book_id);
  sqlite3_bind_int64(stmt.get(), 2, account_id);
  AccountMonthSums out;
  int rc = 0;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0));
    const std::string_view month(text, std::min(bytes, kMonthKeyBytes));
    auto& months = out.months;
    MonthLineSums* slot = months.empty() ? nullptr : &months.back();
    if (slot == nullptr || slot->month < month) {
      slot = &months.emplace_back(MonthLineSums{std::string(month), {}});
    } else if (slot->month != month) {
      // The ORDER BY is the index's own; a month out of turn is placed all the same.
      auto at = std::lower_bound(months.begin(), months.end(), month,
                                 [](const MonthLineSums& m, std::string_view key) { return m.month < key; });
      if (at->month != month) at = months.insert(at, MonthLineSums{std::string(month), {}});
      slot = &*at;
    }
    if (!add_line(slot->sums, sqlite3_column_int64(stmt.get(), 1), stmt.get(), 2)) out.overflows = true;
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return out;
}

// The lines from the start of the day's month up to the day.
std::optional<SignedLineSums> read_month_start(sqlite3* db, std::int64_t book_id, std::int64_t account_id,
                                               std::string_view month, std::string_view day) {
  RawStatement stmt = prepare_raw(db, kMonthStartLinesSql);
  if (!stmt) return std::nullopt;
  sqlite3_bind_int64(stmt.get(), 1, book_id);
  sqlite3_bind_int64(stmt.get(), 2, account_id);
  sqlite3_bind_text(stmt.get(), 3, month.data(), static_cast<int>(month.size()), SQLITE_STATIC);
  sqlite3_bind_text(stmt.get(), 4, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
  SignedLineSums sums;
  int rc = 0;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    if (!add_line(sums, sqlite3_column_int64(stmt.get(), 0), stmt.get(), 1)) return std::nullopt;
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return sums;
}

// A line dated before the day either falls in a month before the day's own
// (its first seven bytes sort lower) or lies between that month's key and
// the day; text compares bytewise, so the two parts neither overlap nor miss.
std::optional<SignedLineSums> sums_before(PostedMonthSumsMemo& memo, sqlite3* db, std::int64_t book_id,
                                          std::int64_t account_id, std::string_view month, std::string_view day) {
  auto found = memo.accounts.find({book_id, account_id});
  if (found == memo.accounts.end()) {
    std::optional<AccountMonthSums> read = read_account(db, book_id, account_id);
    if (!read) return std::nullopt;
    found = memo.accounts.emplace(std::pair{book_id, account_id}, std::move(*read)).first;
  }
  if (found->second.overflows) return std::nullopt;
  SignedLineSums sums;
  for (const MonthLineSums& m : found->second.months) {
    if (!(m.month < month)) break;
    if (!add_sums(sums, m.sums)) return std::nullopt;
  }
  const std::optional<SignedLineSums> rest = read_month_start(db, book_id, account_id, month, day);
  if (!rest || !add_sums(sums, *rest)) return std::nullopt;
  return sums;
}

}  // namespace

std::optional<SignedLineSums> posted_line_sums_before(Connection& connection, std::int64_t book_id,
                                                      std::span<const std::int64_t> account_ids, Date day) {
  sqlite3* db = connection.handle();
  // A rollback does not move the change count back, so nothing is read
  // into the memo, or out of it, while a transaction is open.
  if (sqlite3_get_autocommit(db) == 0) return std::nullopt;
  PostedMonthSumsMemo& memo = connection.posted_month_sums();
  // Taken before anything is read: a commit by another connection in
  // between leaves newer sums under an older stamp, which the next call
  // drops, never older sums under a newer one.
  const std::optional<MonthSumsStamp> stamp = read_stamp(db);
  if (!stamp) return std::nullopt;
  if (memo.stamp != stamp) {
    memo.accounts.clear();
    memo.stamp = stamp;
  }
  const std::string day_text = date_text(day);
  const std::string_view month = std::string_view(day_text).substr(0, kMonthKeyBytes);
  SignedLineSums total;
  for (const std::int64_t account_id : account_ids) {
    const std::optional<SignedLineSums> sums = sums_before(memo, db, book_id, account_id, month, day_text);
    if (!sums || !add_sums(total, *sums)) return std::nullopt;
  }
  // The months and the month's start were read apart: another connection's
  // commit between them would mix two states of the file.
  if (read_stamp(db) != stamp) {
    memo.accounts.clear();
    memo.stamp.reset();
    return std::nullopt;
  }
  return total;
}

}  // namespace ov
