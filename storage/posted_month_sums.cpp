// The memo is filled lazily, one account's months at a time and only as far
// as a question needs, and dropped whole whenever the database may have
// changed under it. It lives in the connection's own state, so it is used
// under the same lock as the connection and goes with it when the file is
// closed, restored or opened again. Its size is bounded by the book's
// accounts times the months their lines fall in.
#include "storage/posted_month_sums.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>

#include "storage/db.h"

namespace ov {

const std::string_view detail::kNextLineDateSql =
    "SELECT entry_date FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date >= ?3 ORDER BY entry_date LIMIT 1";
const std::string_view detail::kLinesBetweenSql =
    "SELECT amount, foreign_amount FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date >= ?3 AND entry_date < ?4";

namespace {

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

void bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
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

enum class Read { Done, Failed, Overflows };

// One account's reads for one question, prepared once.
class SliceReader {
 public:
  SliceReader(sqlite3* db, std::int64_t book_id, std::int64_t account_id)
      : next_date_(prepare_raw(db, detail::kNextLineDateSql)), between_(prepare_raw(db, detail::kLinesBetweenSql)) {
    for (sqlite3_stmt* stmt : {next_date_.get(), between_.get()}) {
      if (stmt == nullptr) continue;
      sqlite3_bind_int64(stmt, 1, book_id);
      sqlite3_bind_int64(stmt, 2, account_id);
    }
  }
  bool ready() const { return next_date_ && between_; }

  // The lines dated from `lo` up to, not including, `hi`, summed by sign.
  Read sum_between(std::string_view lo, std::string_view hi, SignedLineSums& sums) {
    sqlite3_stmt* stmt = between_.get();
    sqlite3_reset(stmt);
    bind_text(stmt, 3, lo);
    bind_text(stmt, 4, hi);
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const std::int64_t amount = sqlite3_column_int64(stmt, 0);
      std::int64_t& side = amount > 0 ? sums.positive : sums.negative;
      if (__builtin_add_overflow(side, amount, &side)) return Read::Overflows;
      if (sqlite3_column_type(stmt, 1) == SQLITE_NULL) continue;
      const std::int64_t foreign = sqlite3_column_int64(stmt, 1);
      std::int64_t& foreign_side = foreign > 0 ? sums.foreign_positive : sums.foreign_negative;
      if (__builtin_add_overflow(foreign_side, foreign, &foreign_side)) return Read::Overflows;
    }
    return rc == SQLITE_DONE ? Read::Done : Read::Failed;
  }

  // The first line's date from `from` on; nothing when there is none.
  Read next_date(std::string_view from, std::optional<std::string>& date) {
    sqlite3_stmt* stmt = next_date_.get();
    sqlite3_reset(stmt);
    bind_text(stmt, 3, from);
    const int rc = sqlite3_step(stmt);
    date.reset();
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      date.emplace(text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      return Read::Done;
    }
    return rc == SQLITE_DONE ? Read::Done : Read::Failed;
  }

 private:
  RawStatement next_date_;
  RawStatement between_;
};

// Reads the account's months until every line dated before `month` is held.
// Each month is the run of dates that share its seven bytes, [key, the key
// with its last byte one higher): no other text sorts between the two.
Read read_months_before(SliceReader& reader, AccountMonthSums& slice, std::string_view month) {
  while (slice.read_before < month) {
    std::optional<std::string> date;
    if (reader.next_date(slice.read_before, date) == Read::Failed) return Read::Failed;
    if (!date || std::string_view(*date).substr(0, kMonthKeyBytes) >= month) {
      slice.read_before = month;
      break;
    }
    if (date->size() < kMonthKeyBytes || static_cast<unsigned char>((*date)[kMonthKeyBytes - 1]) == 0xFF) {
      return Read::Overflows;  // no month to name: the plain statement answers
    }
    std::string key = date->substr(0, kMonthKeyBytes);
    std::string next = key;
    ++next.back();
    SignedLineSums sums;
    if (const Read read = reader.sum_between(key, next, sums); read != Read::Done) return read;
    slice.months.push_back(MonthLineSums{std::move(key), sums});
    slice.read_before = std::move(next);
  }
  return Read::Done;
}

// A line dated before the day either falls in a month before the day's own
// (its first seven bytes sort lower) or lies between that month's key and
// the day; text compares bytewise, so the two parts neither overlap nor miss.
std::optional<SignedLineSums> sums_before(PostedMonthSumsMemo& memo, sqlite3* db, std::int64_t book_id,
                                          std::int64_t account_id, std::string_view month, std::string_view day) {
  AccountMonthSums& slice = memo.accounts[{book_id, account_id}];
  if (slice.unusable) return std::nullopt;
  SliceReader reader(db, book_id, account_id);
  if (!reader.ready()) return std::nullopt;
  if (const Read read = read_months_before(reader, slice, month); read != Read::Done) {
    if (read == Read::Overflows) slice.unusable = true;
    return std::nullopt;
  }
  SignedLineSums sums;
  for (const MonthLineSums& m : slice.months) {
    if (!(m.month < month)) break;
    if (!add_sums(sums, m.sums)) return std::nullopt;
  }
  SignedLineSums rest;
  if (reader.sum_between(month, day, rest) != Read::Done || !add_sums(sums, rest)) return std::nullopt;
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
