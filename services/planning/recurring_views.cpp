// Recurring item views: the figures of one item for today and the ordered
// list of a book's items.
#include "services/planning/recurring_views.h"

#include <algorithm>
#include <limits>

#include "core/amount_text.h"
#include "services/ledger/rate_text.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

int status_rank(const std::string& status) {
  if (status == "ACTIVE") return 0;
  if (status == "PAUSED") return 1;
  return 2;
}

}  // namespace

Result<std::vector<Date>> upcoming_recurring_dates(const RecurringSchedule& schedule, Date today,
                                                   std::size_t count) {
  const RecurringItem& item = schedule.item;
  std::vector<Date> dates;
  if (item.status != "ACTIVE" || count == 0) return dates;
  Date cursor = std::max(OV_TRY(add_days(today, 1)), item.active_from);
  // Each pass either collects a date or passes a known row, so this bound
  // is never what ends a healthy search.
  const std::size_t max_passes = schedule.rows.empty() ? std::numeric_limits<std::size_t>::max()
                                                       : count + schedule.rows.size() + 1;
  for (std::size_t pass = 0; pass < max_passes; ++pass) {
    const Date date = OV_TRY(next_occurrence_from(schedule.rule, cursor));
    if (item.end_date && date > *item.end_date) break;
    if (!is_done_or_skipped(schedule.rows, date)) {
      dates.push_back(date);
      if (dates.size() == count) break;
    }
    cursor = OV_TRY(add_days(date, 1));
  }
  return dates;
}

Amount next_occurrence_amount(std::optional<Date> date, Amount item_amount, const RecurringSchedule& schedule) {
  if (!date) return item_amount;
  const Occurrence* row = find_occurrence_row(schedule.rows, *date);
  return row != nullptr && row->amount ? *row->amount : item_amount;
}

Result<RecurringView> recurring_item_view(Connection& connection, const Book& book,
                                          const RecurringSchedule& schedule, Date today) {
  const RecurringItem& item = schedule.item;
  const RecurringExtras extras = OV_TRY(load_recurring_extras(connection, item.id));
  const std::vector<Date> due = OV_TRY(expand_occurrence_dates(schedule, item.active_from, today));

  RecurringView view;
  view.due_count = static_cast<std::uint32_t>(due.size());
  if (!due.empty()) {
    view.next_date = due.front();
  } else {
    const std::vector<Date> upcoming = OV_TRY(upcoming_recurring_dates(schedule, today, 1));
    if (!upcoming.empty()) view.next_date = upcoming.front();
  }
  view.status = item.status == "ACTIVE" && !view.next_date ? "FINISHED" : item.status;
  if (!due.empty() && item.auto_post) {
    view.blocked = OV_TRY(occurrence_block_reason(connection, book, item.category_id, item.account_id, due.front()));
  }
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  view.amount_text = format_amount(item.amount, digits);
  view.category = OV_TRY(load_account(connection, book.id, item.category_id)).name;
  view.account = OV_TRY(load_account(connection, book.id, item.account_id)).name;
  if (extras.vat_rate_micro) view.vat_rate_percent = OV_TRY(rate_percent_text(*extras.vat_rate_micro));
  view.next_amount = next_occurrence_amount(view.next_date, item.amount, schedule);
  view.overdue = !due.empty() && due.front() < today;

  view.id = item.id;
  view.income = item.income;
  view.name = item.name;
  view.amount = item.amount;
  view.category_id = item.category_id;
  view.account_id = item.account_id;
  view.unit = item.unit;
  view.every = item.every;
  view.end_date = item.end_date;
  view.auto_post = item.auto_post;
  view.note = item.note;
  view.party_id = extras.party_id;
  view.vat_included = extras.vat_included;
  view.vat_deductible = extras.vat_deductible;
  view.activity_id = extras.activity_id;
  return view;
}

Result<std::vector<RecurringView>> load_recurring_list(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::vector<RecurringItem> items = OV_TRY(query_recurring_items(connection, book_id));
  std::vector<RecurringView> views;
  views.reserve(items.size());
  for (const RecurringItem& item : items) {
    const RecurringSchedule schedule = OV_TRY(load_occurrence_rows(connection, item));
    views.push_back(OV_TRY(recurring_item_view(connection, book, schedule, today)));
  }
  std::ranges::stable_sort(views, [](const RecurringView& a, const RecurringView& b) {
    const int rank_a = status_rank(a.status);
    const int rank_b = status_rank(b.status);
    if (rank_a != rank_b) return rank_a < rank_b;
    // optional's ordering puts a missing date first, as wanted.
    if (a.next_date != b.next_date) return a.next_date < b.next_date;
    return a.id < b.id;
  });
  return views;
}

}  // namespace ov
