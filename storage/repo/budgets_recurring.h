// The shared statements on month budgets, remembered card statement days,
// recurring items and their occurrences: tables beside the ledger that never
// write to it. Statements without a book condition trust the caller to have
// checked that the identifier belongs to the book.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;
class Statement;

// A limit in force in a month; no category means the book's overall budget.
struct BudgetLimit {
  std::optional<std::int64_t> category_id;
  std::int64_t amount = 0;

  bool operator==(const BudgetLimit&) const = default;
};

// The statement and due days under which a card's statements were cut up to
// and including `valid_until`.
struct StoredCardCycle {
  Date valid_until;
  std::uint8_t statement_day = 1;
  std::optional<std::uint8_t> due_day;

  bool operator==(const StoredCardCycle&) const = default;
};

struct RecurringItem {
  std::int64_t id = 0;
  bool income = false;  // false: an expense item
  std::string name;
  std::int64_t amount = 0;
  std::int64_t category_id = 0;
  std::int64_t account_id = 0;
  std::string unit;  // as stored: DAY, WEEK, MONTH or YEAR
  std::uint32_t every = 1;
  Date anchor_date;
  Date active_from;
  std::optional<Date> end_date;
  bool auto_post = false;
  std::string status;  // as stored: ACTIVE, PAUSED or ENDED
  std::optional<std::string> note;

  bool operator==(const RecurringItem&) const = default;
};

// What the planning services write into an item, validated beforehand; the
// name is stored trimmed.
struct RecurringItemValues {
  std::string name;
  std::int64_t amount = 0;
  std::int64_t category_id = 0;
  std::int64_t account_id = 0;
  std::string unit;
  std::uint32_t every = 1;
  Date anchor_date;
  Date active_from;
  std::optional<Date> end_date;
  bool auto_post = false;
  std::optional<std::string> note;
};

struct RecurringExtras {
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> vat_rate_micro;
  bool vat_included = true;
  bool vat_deductible = true;
  std::optional<std::int64_t> activity_id;

  bool operator==(const RecurringExtras&) const = default;
};

// One known occurrence of an item with what is known of its linked entry.
struct Occurrence {
  Date due_date;
  std::optional<std::int64_t> entry_id;
  bool entry_posted = false;  // the linked entry's status is POSTED
  std::optional<Date> entry_date;
  std::optional<std::int64_t> entry_amount;  // the sum of its positive lines
  bool skipped = false;
  std::optional<std::int64_t> amount;  // a one-off amount for this occurrence

  bool operator==(const Occurrence&) const = default;
};

// --- budgets ----------------------------------------------------------------

// Replaces the row of that category (none: the overall budget) and month; no
// amount records that from this month on there is no limit. Two statements:
// run it inside a unit of work.
Status set_budget_month(Connection& connection, std::int64_t book_id, std::optional<std::int64_t> category_id,
                        std::string_view month, std::optional<std::int64_t> amount);
// A row without amount counts as existing.
Result<bool> budget_month_exists(Connection& connection, std::int64_t book_id,
                                 std::optional<std::int64_t> category_id, std::string_view month);
// Per category, the row of the latest month not after `month` ("YYYY-MM"),
// when it has an amount; by row id.
Result<std::vector<BudgetLimit>> effective_budgets(Connection& connection, std::int64_t book_id,
                                                   std::string_view month);
// The limit in force for exactly that category (none: only the overall budget).
Result<std::optional<std::int64_t>> effective_budget_amount(Connection& connection, std::int64_t book_id,
                                                            std::optional<std::int64_t> category_id,
                                                            std::string_view month);

// --- card cycles ------------------------------------------------------------

// A cycle already kept for that account and `valid_until` stays as it is.
Status insert_card_cycle(Connection& connection, std::int64_t book_id, std::int64_t account_id, Date valid_until,
                         std::uint8_t statement_day, std::optional<std::uint8_t> due_day);
// Columns: valid_until, statement_day, due_day.
Result<StoredCardCycle> read_card_cycle_row(const Statement& row);

// --- recurring items --------------------------------------------------------

// Status starts as ACTIVE; the extras are written with set_recurring_extras.
// Both insert and update carry the amount's planned volume and refuse one
// beyond the bound with amount_overflow, inside the caller's unit of work.
Result<std::int64_t> insert_recurring(Connection& connection, std::int64_t book_id, bool income,
                                      const RecurringItemValues& item, const Clock& clock = system_clock());
// Leaves income, status and created_at alone; recurring_not_found when the
// book has no such item.
Status update_recurring_row(Connection& connection, std::int64_t book_id, std::int64_t item_id,
                            const RecurringItemValues& item);
Status set_recurring_extras(Connection& connection, std::int64_t item_id, const RecurringExtras& extras);
// No active-from date keeps the stored one.
Status update_recurring_status_row(Connection& connection, std::int64_t book_id, std::int64_t item_id,
                                   std::string_view status, std::optional<Date> active_from);
Result<RecurringExtras> load_recurring_extras(Connection& connection, std::int64_t item_id);
Result<std::vector<RecurringItem>> query_recurring_items(Connection& connection, std::int64_t book_id);
Result<RecurringItem> load_recurring(Connection& connection, std::int64_t book_id, std::int64_t item_id);

// --- occurrences ------------------------------------------------------------

// Links the entry to the occurrence, creating its row or clearing a skip;
// occurrence_already_done when it has an entry already, which stays.
Status record_occurrence(Connection& connection, std::int64_t book_id, std::int64_t item_id, Date due_date,
                         std::int64_t entry_id);
// Columns: due date, entry id, entry status, entry date, the entry's positive
// line sum, skipped, one-off amount.
Result<Occurrence> read_occurrence_row(const Statement& row);

}  // namespace ov
