// The due dates of a recurring item: its known occurrence rows, the bounded
// expansion of its rule into pending dates, the state of one date, why
// posting it now would be refused, and the check that a date still waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "core/recurrence.h"
#include "storage/repo/budgets_recurring.h"

namespace ov {

class Connection;
struct Book;

// An expansion hands back at most this many dates, however far back it starts.
inline constexpr std::size_t kMaxExpandedDates = 1000;

// An item with its known occurrences, oldest first, and its rule.
struct RecurringSchedule {
  RecurringItem item;
  std::vector<Occurrence> rows;
  RecurrenceRule rule;
};

enum class OccurrenceState : std::uint8_t { Done, Cancelled, Skipped, Overdue, Due, Upcoming };

// DONE, CANCELLED, SKIPPED, OVERDUE, DUE or UPCOMING.
std::string_view as_str(OccurrenceState state);

struct OccurrenceView {
  std::int64_t recurring_id = 0;
  Date due_date;
  std::string name;
  bool income = false;
  Amount amount = 0;  // the entry's, the one-off or the item's amount
  std::string amount_text;
  std::int64_t account_id = 0;
  bool custom_amount = false;  // a one-off amount on a date not yet linked
  OccurrenceState state = OccurrenceState::Upcoming;
  std::optional<std::int64_t> entry_id;
  std::optional<Date> entry_date;
  std::int64_t days_left = 0;  // negative once the date has passed
  bool auto_post = false;
  std::optional<std::string> blocked;  // period_locked or account_archived

  bool operator==(const OccurrenceView&) const = default;
};

// Checks the stored unit and step (invalid_recurrence) and reads the rows.
Result<RecurringSchedule> load_occurrence_rows(Connection& connection, const RecurringItem& item);

// Pending due dates within [from, to], the item's active-from and end dates
// and its status considered; oldest first, at most kMaxExpandedDates.
Result<std::vector<Date>> expand_occurrence_dates(const RecurringSchedule& schedule, Date from, Date to);

// Describes any date asked about; it need not lie on the schedule.
Result<OccurrenceView> occurrence_item(Connection& connection, const Book& book, const RecurringSchedule& schedule,
                                       Date due_date, Date today);

// The code with which posting on the date into these accounts would be
// refused now, or none.
Result<std::optional<std::string>> occurrence_block_reason(Connection& connection, const Book& book,
                                                           std::int64_t category_id, std::int64_t account_id,
                                                           Date date);

// Nothing when the date is an occurrence still waiting to be posted or
// skipped; occurrence_not_pending otherwise.
Status pending_occurrence(const RecurringSchedule& schedule, Date date);

// The row of that date, or null; `rows` ascending by due date, as loaded.
const Occurrence* find_occurrence_row(std::span<const Occurrence> rows, Date date);

// The date's row is linked to an entry (whatever its status) or skipped.
bool is_done_or_skipped(std::span<const Occurrence> rows, Date date);

}  // namespace ov
