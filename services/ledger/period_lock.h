// The period lock of a book (the date up to which its entries are frozen)
// and the whole-database data check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;

struct PeriodLock {
  std::optional<Date> lock_date;
  std::int64_t locked_entries = 0;  // entries that are not drafts, dated on or before the lock date

  bool operator==(const PeriodLock&) const = default;
};

struct DataCheckResult {
  bool ok = false;
  std::vector<std::string> problems;
  std::int64_t entries = 0;  // posted entries of all books
};

Result<PeriodLock> load_period_lock(Connection& connection, std::int64_t book_id);
// lock_date_in_future for a date after today; none removes the lock. One
// statement; the schema's trigger writes the audit row.
Result<PeriodLock> set_period_lock(Connection& connection, std::int64_t book_id, std::optional<Date> lock_date,
                                   Date today, const Clock& clock = system_clock());
Result<DataCheckResult> run_data_check(Connection& connection);

}  // namespace ov
