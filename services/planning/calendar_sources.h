// The calendar's readers of loan plans and card statements, each in its own
// unit so that the loan and card service headers never meet.
#pragma once

#include <optional>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/planning/calendar.h"
#include "storage/repo/accounts.h"

namespace ov::calendar_detail {

// Every unpaid instalment of the book's open loans, past ones included.
Result<std::vector<CalendarItem>> loan_items(Connection& connection, const Book& book, Date today);

// One payment a card expects: the last statement's rest, or an estimate of
// a coming one. No date when the card has no statement or due day.
struct CardDue {
  std::optional<Date> date;
  Amount amount = 0;
  bool provisional = false;

  bool operator==(const CardDue&) const = default;
};

// What one card still expects to be paid, up to the statements closing by `until`.
Result<std::vector<CardDue>> card_dues(Connection& connection, const Book& book, const Account& card, Date today,
                                       Date until);

}  // namespace ov::calendar_detail
