// The calendar: every money movement a book expects on a date (debts falling
// due, loan instalments, card payments real and estimated, recurring income
// and expenses), with the open debts that have no due date.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;
struct Book;

struct CalendarItem {
  // RECEIVABLE, PAYABLE, LOAN, CARD, RECURRING_INCOME or RECURRING_EXPENSE.
  std::string kind;
  std::int64_t id = 0;                  // the debt's entry, the loan, the card account or the recurring item
  std::optional<std::int64_t> part_id;  // the instalment, on LOAN items only
  std::string title;
  Date date;
  Amount amount = 0;  // at least 1
  std::string amount_text;
  std::int64_t days_left = 0;  // negative once the date has passed
  bool overdue = false;        // never on an estimated card statement
  bool inflow = false;
  bool auto_post = false;
  std::optional<std::string> blocked;  // why the automatic posting would be refused
  bool provisional = false;            // a card statement that has not closed yet

  bool operator==(const CalendarItem&) const = default;
};

struct CalendarItemSet {
  std::vector<CalendarItem> items;  // by date, kind, id
  Amount undated_receivable = 0;
  Amount undated_payable = 0;  // card amounts without a due date included

  bool operator==(const CalendarItemSet&) const = default;
};

// Items dated after `until` are left out, earlier ones than today kept (they
// are the overdue ones). Reads only.
Result<CalendarItemSet> build_calendar_items(Connection& connection, const Book& book, Date today, Date until);

// Copies of the overdue items, in list order.
std::vector<CalendarItem> collect_overdue_items(std::span<const CalendarItem> items);

}  // namespace ov
