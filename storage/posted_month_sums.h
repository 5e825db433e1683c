// A memo, one per connection, of each account's posted line sums month by
// month, so that a balance before a day reads the months before it from
// memory and only that day's own month from the ledger index, instead of
// every line since the book began.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/date.h"

namespace ov {

class Connection;

// Posted lines summed apart by sign. Every partial sum of such lines, taken
// in any order, lies between `negative` and `positive`, so while both fit in
// 64 bits a statement summing the same lines can't overflow on its way and
// ends at exactly amount().
struct SignedLineSums {
  std::int64_t positive = 0;
  std::int64_t negative = 0;
  std::int64_t foreign_positive = 0;
  std::int64_t foreign_negative = 0;

  std::int64_t amount() const { return positive + negative; }
  std::int64_t foreign_amount() const { return foreign_positive + foreign_negative; }
  bool operator==(const SignedLineSums&) const = default;
};

namespace detail {

struct MonthLineSums {
  std::string month;  // the first seven bytes of entry_date
  SignedLineSums sums;
};

struct DayLineSums {
  std::string day;  // entry_date as stored
  SignedLineSums sums;
};

struct AccountMonthSums {
  std::vector<MonthLineSums> months;  // ascending by month
  std::string read_before;            // every line dated before this is in `months`
  // The months a question began in, day by day: a later question in the
  // same month reads no line at all.
  std::map<std::string, std::vector<DayLineSums>, std::less<>> days_of_month;
  // A sum by sign left 64 bits, or a date is too short to name a month:
  // never answered from here.
  bool unusable = false;
};

// What the memo was filled from: the database as this connection saw it.
struct MonthSumsStamp {
  std::int64_t total_changes = 0;  // this connection's own writes
  std::int64_t data_version = 0;   // moves when another connection commits
  std::int64_t schema_version = 0;
  bool operator==(const MonthSumsStamp&) const = default;
};

struct PostedMonthSumsMemo {
  std::optional<MonthSumsStamp> stamp;
  std::map<std::pair<std::int64_t, std::int64_t>, AccountMonthSums> accounts;  // by (book, account)
};

// The memo's reads of one account's slice: the first date from a bound on,
// and the lines between two bounds, summed or by date.
extern const std::string_view kNextLineDateSql;
extern const std::string_view kLinesBetweenSql;
extern const std::string_view kDaysBetweenSql;

}  // namespace detail

// The posted lines of the book's given accounts dated before the day, summed
// by sign; nothing when the memo can't vouch for the plain statement's reply
// (inside a transaction that has written, on any failure, or where a sum might
// overflow), and then the caller runs the plain statement, so its reply,
// value or error, stays exactly what it was.
std::optional<SignedLineSums> posted_line_sums_before(Connection& connection, std::int64_t book_id,
                                                      std::span<const std::int64_t> account_ids, Date day);

}  // namespace ov
