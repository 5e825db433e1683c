// The shared statements on activities (with their output totals computed from
// the output records at every read), on production outputs and on savings
// goals, plus the row readers of the activity services' own statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "storage/repo/filters.h"

namespace ov {

class Connection;
class Statement;

struct Activity {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id;
  std::string kind;  // as stored: PROJECT, FIELD, SEASON, HERD, JOB, CHANNEL or OTHER
  std::string name;
  std::optional<Date> start_date;
  std::optional<Date> end_date;
  std::optional<std::int64_t> measure_micro;
  bool archived = false;
  std::optional<std::string> note;
  std::optional<std::int64_t> party_id;
  std::optional<std::string> ownership;  // as stored: OWNED or RENTED
  std::optional<std::string> season;
  // Summed over the outputs inside the period; absent when there are none
  // there, which is not the same as a total of 0.
  std::optional<std::int64_t> output_quantity_micro;
  std::optional<std::string> output_unit;
  std::optional<std::int64_t> agreed_amount;

  bool operator==(const Activity&) const = default;
};

struct ActivityOutput {
  std::int64_t id = 0;
  Date date;
  std::int64_t quantity_micro = 0;  // in the activity's output unit
  std::optional<std::string> note;

  bool operator==(const ActivityOutput&) const = default;
};

// Stores only the target: what has been saved is the goal account's balance.
struct SavingsGoal {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string name;
  std::int64_t target = 0;
  std::optional<Date> target_date;

  bool operator==(const SavingsGoal&) const = default;
};

// One entry's income or expense lines on an activity.
struct ActivityEntryRow {
  std::int64_t entry_id = 0;
  Date date;
  EntryKind kind = EntryKind::Income;
  std::optional<std::string> description;
  std::string category;  // the smallest category name among those lines
  bool income = false;
  std::int64_t amount = 0;  // signed by the statement: income and expense both positive

  bool operator==(const ActivityEntryRow&) const = default;
};

struct ActivityTotalsRow {
  std::int64_t activity_id = 0;
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t entry_count = 0;

  bool operator==(const ActivityTotalsRow&) const = default;
};

// The period's bounds as date texts for binding; an absent bound stays absent.
std::pair<std::optional<std::string>, std::optional<std::string>> period_params(const ActivityPeriod& period);

// Every activity of the book, archived ones too, by identifier; the period
// bounds only the output totals, it never hides an activity.
Result<std::vector<Activity>> query_activities(Connection& connection, std::int64_t book_id,
                                               const ActivityPeriod& period);
// activity_not_found also for an activity of another book.
Result<Activity> load_activity(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                               const ActivityPeriod& period);

// The note is stored as given; the services check the activity's kind, the
// quantity and the note's length. The quantity joins the output volume and
// must keep every sum and ratio of outputs inside it (amount_overflow); runs
// inside the caller's unit of work.
Result<std::int64_t> insert_activity_output(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                            Date date, std::int64_t quantity_micro,
                                            const std::optional<std::string>& note,
                                            const Clock& clock = system_clock());

// The name is stored trimmed; a second goal on one account is already_exists.
Result<std::int64_t> insert_goal(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                 std::string_view name, std::int64_t target, std::optional<Date> target_date,
                                 const Clock& clock = system_clock());
Result<std::vector<SavingsGoal>> query_goals(Connection& connection, std::int64_t book_id);

// Pull readers for the activity services' own statements: each call steps to
// the next row and converts it, or reports the end with nothing.
//   entries: id, date, kind, description, category name, account type, amount
//   totals:  activity id, income, expense, entry count
//   outputs: id, date, quantity, note
Result<std::optional<ActivityEntryRow>> read_activity_entry_row(Statement& statement);
Result<std::optional<ActivityTotalsRow>> read_activity_totals_row(Statement& statement);
Result<std::optional<ActivityOutput>> read_activity_output_row(Statement& statement);

}  // namespace ov
