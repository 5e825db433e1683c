// Occurrences turned into money: one confirmed by the user, and the run that
// posts every due date of the items that post by themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date.h"
#include "core/error.h"
#include "services/ledger/posting.h"
#include "services/planning/occurrences.h"

namespace ov {

class Connection;

struct ConfirmInput {
  Date due_date;
  std::string amount;  // as typed
  Date date;           // of the entry; may differ from the due date
  std::int64_t account_id = 0;
  std::optional<std::string> idempotency_key;
};

struct RecurringRunResult {
  std::uint32_t posted = 0;
  std::uint32_t locked = 0;  // refused as period_locked; they stay pending
  std::uint32_t failed = 0;  // at most one per item and run

  bool operator==(const RecurringRunResult&) const = default;
};

// Posts the occurrence as an ordinary income or expense of the item and
// links its date to the entry. Opens no unit of work: its callers do.
Result<PostingResult> post_occurrence(Connection& connection, std::int64_t book_id,
                                      const RecurringSchedule& schedule, Date due_date, const std::string& amount,
                                      Date entry_date, std::int64_t account_id,
                                      const std::optional<std::string>& idempotency_key);

// One pending date posted with the values the user chose; a key used before
// answers its earlier entry without any check.
Result<PostingResult> confirm_recurring_occurrence(Connection& connection, std::int64_t book_id,
                                                   std::int64_t item_id, const ConfirmInput& input);

// Every pending date up to today of the active auto-posting items, each
// committed on its own; a refused date is counted, not fatal.
Result<RecurringRunResult> post_due_occurrences(Connection& connection, std::int64_t book_id, Date today);

}  // namespace ov
