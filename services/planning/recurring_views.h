// A recurring item as the screen shows it today (next date and amount, how
// many dates wait, overdue and blocked), its next pending dates, and the
// book's items in display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/planning/occurrences.h"

namespace ov {

class Connection;
struct Book;

struct RecurringView {
  std::int64_t id = 0;
  bool income = false;
  std::string name;
  Amount amount = 0;
  std::string amount_text;
  std::int64_t category_id = 0;
  std::string category;
  std::int64_t account_id = 0;
  std::string account;
  std::string unit;
  std::uint32_t every = 1;
  std::optional<Date> end_date;
  bool auto_post = false;
  std::optional<std::string> note;
  std::optional<std::int64_t> party_id;
  std::optional<std::string> vat_rate_percent;
  bool vat_included = true;
  bool vat_deductible = true;
  std::optional<std::int64_t> activity_id;
  // The stored status, except that an ACTIVE item with nothing left pending
  // shows FINISHED.
  std::string status;
  std::optional<Date> next_date;
  Amount next_amount = 0;
  std::uint32_t due_count = 0;  // pending dates up to and including today
  bool overdue = false;
  std::optional<std::string> blocked;

  bool operator==(const RecurringView&) const = default;
};

Result<RecurringView> recurring_item_view(Connection& connection, const Book& book,
                                          const RecurringSchedule& schedule, Date today);

// At most `count` pending dates strictly after today, oldest first.
Result<std::vector<Date>> upcoming_recurring_dates(const RecurringSchedule& schedule, Date today,
                                                   std::size_t count);

// The one-off amount set on that date, else the item's amount.
Amount next_occurrence_amount(std::optional<Date> date, Amount item_amount, const RecurringSchedule& schedule);

// Active items by next date, then paused, then ended and finished ones;
// one unreadable item fails the whole list.
Result<std::vector<RecurringView>> load_recurring_list(Connection& connection, std::int64_t book_id, Date today);

}  // namespace ov
