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
const std::string_view detail::kDaysBetweenSql =
    "SELECT amount, foreign_amount, entry_date FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date >= ?3 AND entry_date < ?4\n"
    "ORDER BY entry_date";
const std::string_view detail::kLinesBetweenSql =
    "SELECT amount, foreign_amount FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date >= ?3 AND entry_date < ?4";

namespace {

using detail::AccountMonthSums;
using detail::DayLineSums;
using detail::MonthLineSums;
using detail::MonthSumsStamp;
using detail::PostedMonthSumsMemo;

constexpr std::size_t kMonthKeyBytes = 7;  // "YYYY-MM"

// Read through the raw handle, not the connection's typed statements: a
// refill after a write steps every line of the account's history, and the
// typed column checks made the first report after a write about 30% slower
// (measured on the 1M book, against the same plain statements). The columns
// are INTEGER and TEXT in a STRICT table, so the checks would find nothing.
// A failure here is never reported: the plain statement runs instead and
// reports it as it always has.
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

// One account's reads for one question, each prepared when first needed.
class SliceReader {
 public:
  SliceReader(sqlite3* db, std::int64_t book_id, std::int64_t account_id)
      : db_(db), book_id_(book_id), account_id_(account_id) {}

  // The lines dated from `lo` up to, not including, `hi`, summed by sign
  // into one sum, or into one sum for each date when `days` is given.
  Read sum_between(std::string_view lo, std::string_view hi, SignedLineSums& sums,
                   std::vector<DayLineSums>* days = nullptr) {
    sqlite3_stmt* stmt = statement(days != nullptr ? between_days_ : between_,
                                   days != nullptr ? detail::kDaysBetweenSql : detail::kLinesBetweenSql);
    if (stmt == nullptr) return Read::Failed;
    bind_text(stmt, 3, lo);
    bind_text(stmt, 4, hi);
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      SignedLineSums* into = &sums;
      if (days != nullptr) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        const std::string_view day(text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
        if (days->empty() || days->back().day != day) days->push_back(DayLineSums{std::string(day), {}});
        into = &days->back().sums;
      }
      const std::int64_t amount = sqlite3_column_int64(stmt, 0);
      std::int64_t& side = amount > 0 ? into->positive : into->negative;
      if (__builtin_add_overflow(side, amount, &side)) return Read::Overflows;
      if (sqlite3_column_type(stmt, 1) == SQLITE_NULL) continue;
      const std::int64_t foreign = sqlite3_column_int64(stmt, 1);
      std::int64_t& foreign_side = foreign > 0 ? into->foreign_positive : into->foreign_negative;
      if (__builtin_add_overflow(foreign_side, foreign, &foreign_side)) return Read::Overflows;
    }
    return rc == SQLITE_DONE ? Read::Done : Read::Failed;
  }

  // The first line's date from `from` on; nothing when there is none.
  Read next_date(std::string_view from, std::optional<std::string>& date) {
    sqlite3_stmt* stmt = statement(next_date_, detail::kNextLineDateSql);
    if (stmt == nullptr) return Read::Failed;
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
  sqlite3_stmt* statement(RawStatement& held, std::string_view sql) {
    if (!held) {
      held = prepare_raw(db_, sql);
      if (!held) return nullptr;
      sqlite3_bind_int64(held.get(), 1, book_id_);
      sqlite3_bind_int64(held.get(), 2, account_id_);
    }
    sqlite3_reset(held.get());
    return held.get();
  }

  sqlite3* db_;
  std::int64_t book_id_;
  std::int64_t account_id_;
  RawStatement next_date_;
  RawStatement between_;
  RawStatement between_days_;
};

// The first text past every date in the month `key`: a month is the run of
// dates that share its seven bytes, [key, the key with its last byte one
// higher), since no other text sorts between the two. The key's last byte is
// below 0xFF.
std::string month_end(std::string_view key) {
  std::string end(key);
  ++end.back();
  return end;
}

// Reads the account's months until every line dated before `month` is held.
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
    std::string next = month_end(key);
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
  auto give_up = [&](Read read) {
    if (read == Read::Overflows) slice.unusable = true;
    return std::nullopt;
  };
  if (const Read read = read_months_before(reader, slice, month); read != Read::Done) return give_up(read);
  SignedLineSums sums;
  for (const MonthLineSums& m : slice.months) {
    if (!(m.month < month)) break;
    if (!add_sums(sums, m.sums)) return std::nullopt;
  }
  auto days = slice.days_of_month.find(month);
  if (days == slice.days_of_month.end()) {
    std::vector<DayLineSums> read_days;
    SignedLineSums unused;
    if (const Read read = reader.sum_between(month, month_end(month), unused, &read_days); read != Read::Done) {
      return give_up(read);
    }
    days = slice.days_of_month.emplace(std::string(month), std::move(read_days)).first;
  }
  for (const DayLineSums& d : days->second) {
    if (!(d.day < day)) break;
    if (!add_sums(sums, d.sums)) return std::nullopt;
  }
  return sums;
}

}  // namespace

std::optional<SignedLineSums> posted_line_sums_before(Connection& connection, std::int64_t book_id,
                                                      std::span<const std::int64_t> account_ids, Date day) {
  sqlite3* db = connection.handle();
  // A rollback does not move the change count back, so nothing is read into
  // the memo, or out of it, while a transaction holds writes of its own. A
  // transaction that has only read (every command runs in one) leaves the
  // file as it found it, however it ends.
  if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE) return std::nullopt;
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
