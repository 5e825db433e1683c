// The calendar items of a book gathered from its debts, loans, cards and
// recurring items into one list, ordered by date, kind and source.
#include "services/planning/calendar.h"

#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "services/credit/debts.h"
#include "services/planning/calendar_sources.h"
#include "services/planning/checked_sums.h"
#include "services/planning/occurrences.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/debts_loans.h"

namespace ov {
namespace {

using planning::plus;

Status add_debt_items(Connection& connection, const Book& book, CalendarItemSet& set) {
  for (const Debt& debt : OV_TRY(query_debts(connection, book.id, std::nullopt))) {
    const Amount remaining = OV_TRY(debt_remaining(debt));
    if (remaining <= 0) continue;
    if (!debt.due_date) {
      Amount& undated = debt.receivable ? set.undated_receivable : set.undated_payable;
      undated = OV_TRY(plus(undated, remaining));
      continue;
    }
    CalendarItem item;
    item.kind = debt.receivable ? "RECEIVABLE" : "PAYABLE";
    item.id = debt.id;
    item.title = debt.party_name;
    item.date = *debt.due_date;
    item.amount = remaining;
    set.items.push_back(std::move(item));
  }
  return {};
}

Status add_card_items(Connection& connection, const Book& book, Date today, Date until, CalendarItemSet& set) {
  for (const Account& card : OV_TRY(query_accounts(connection, book.id))) {
    if (card.subtype != AccountSubtype::CreditCard || card.archived_at || card.is_system) continue;
    for (const calendar_detail::CardDue& due :
         OV_TRY(calendar_detail::card_dues(connection, book, card, today, until))) {
      if (!due.date) {
        set.undated_payable = OV_TRY(plus(set.undated_payable, due.amount));
        continue;
      }
      CalendarItem item;
      item.kind = "CARD";
      item.id = card.id;
      item.title = card.name;
      item.date = *due.date;
      item.amount = due.amount;
      item.provisional = due.provisional;
      set.items.push_back(std::move(item));
    }
  }
  return {};
}

Status add_recurring_items(Connection& connection, const Book& book, Date today, Date until, CalendarItemSet& set) {
  for (const RecurringItem& recurring : OV_TRY(query_recurring_items(connection, book.id))) {
    if (recurring.status != "ACTIVE") continue;
    const RecurringSchedule schedule = OV_TRY(load_occurrence_rows(connection, recurring));
    std::vector<Date> dates = OV_TRY(expand_occurrence_dates(schedule, recurring.active_from, today));
    if (today < until) {
      const std::vector<Date> coming = OV_TRY(expand_occurrence_dates(schedule, OV_TRY(add_days(today, 1)), until));
      dates.insert(dates.end(), coming.begin(), coming.end());
    }
    for (const Date date : dates) {
      const OccurrenceView occurrence = OV_TRY(occurrence_item(connection, book, schedule, date, today));
      CalendarItem item;
      item.kind = recurring.income ? "RECURRING_INCOME" : "RECURRING_EXPENSE";
      item.id = recurring.id;
      item.title = occurrence.name;
      item.date = date;
      item.amount = occurrence.amount;
      item.auto_post = occurrence.auto_post;
      item.blocked = occurrence.blocked;
      set.items.push_back(std::move(item));
    }
  }
  return {};
}

}  // namespace

Result<CalendarItemSet> build_calendar_items(Connection& connection, const Book& book, Date today, Date until) {
  CalendarItemSet set;
  OV_TRY(add_debt_items(connection, book, set));
  for (CalendarItem& item : OV_TRY(calendar_detail::loan_items(connection, book, today))) {
    set.items.push_back(std::move(item));
  }
  OV_TRY(add_card_items(connection, book, today, until, set));
  OV_TRY(add_recurring_items(connection, book, today, until, set));

  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  std::vector<CalendarItem> kept;
  for (CalendarItem& item : set.items) {
    if (item.amount < 1 || item.date > until) continue;
    item.days_left = days_from_date(item.date) - days_from_date(today);
    item.overdue = item.days_left < 0 && !item.provisional;
    item.inflow = item.kind == "RECEIVABLE" || item.kind == "RECURRING_INCOME";
    item.amount_text = format_amount(item.amount, digits);
    kept.push_back(std::move(item));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CalendarItem& a, const CalendarItem& b) {
    if (a.date != b.date) return a.date < b.date;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.id < b.id;
  });
  set.items = std::move(kept);
  return set;
}

std::vector<CalendarItem> collect_overdue_items(std::span<const CalendarItem> items) {
  std::vector<CalendarItem> overdue;
  for (const CalendarItem& item : items) {
    if (item.overdue) overdue.push_back(item);
  }
  return overdue;
}

}  // namespace ov
