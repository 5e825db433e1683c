// Occurrences of recurring items: rows read with their entries, dates found
// from the anchor by index (never by walking), states and the posting guard.
#include "services/planning/occurrences.h"

#include <algorithm>
#include <limits>

#include "core/amount_text.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kOccurrenceRowsSql =
    "SELECT o.due_date, o.entry_id, e.status, e.date,\n"
    "       (SELECT SUM(l.amount) FROM entry_lines l\n"
    "         WHERE l.entry_id = e.id AND l.amount > 0),\n"
    "       o.skipped, o.amount\n"
    "  FROM recurring_occurrences o\n"
    "  LEFT JOIN entries e ON e.id = o.entry_id\n"
    " WHERE o.recurring_id = ?1\n"
    " ORDER BY o.due_date";

constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMaxMonthCount = std::numeric_limits<std::int32_t>::max();

Result<Date> add_month_steps(Date anchor, std::uint64_t months) {
  if (months > kMaxMonthCount) return fail(AppError::invalid_date());
  return add_months(anchor, static_cast<std::int32_t>(months), anchor.day);
}

// Occurrence `index`, from the anchor itself so that month steps keep its day.
Result<Date> occurrence_date(const RecurrenceRule& rule, std::uint64_t index) {
  const std::uint64_t steps = index * rule.every;  // at most 2^32 × 366: no wrap
  switch (rule.unit) {
    case RecurrenceUnit::Day:
      return add_days(rule.anchor_date, static_cast<std::int64_t>(steps));
    case RecurrenceUnit::Week:
      return add_days(rule.anchor_date, static_cast<std::int64_t>(steps * 7));
    case RecurrenceUnit::Month:
      return add_month_steps(rule.anchor_date, steps);
    case RecurrenceUnit::Year:
      return add_month_steps(rule.anchor_date, steps * 12);
  }
  return fail(AppError::validation("invalid_recurrence"));
}

bool is_archived(const Account& account) { return account.archived_at.has_value(); }

}  // namespace

std::string_view as_str(OccurrenceState state) {
  switch (state) {
    case OccurrenceState::Done: return "DONE";
    case OccurrenceState::Cancelled: return "CANCELLED";
    case OccurrenceState::Skipped: return "SKIPPED";
    case OccurrenceState::Overdue: return "OVERDUE";
    case OccurrenceState::Due: return "DUE";
    case OccurrenceState::Upcoming: return "UPCOMING";
  }
  return "UPCOMING";
}

const Occurrence* find_occurrence_row(std::span<const Occurrence> rows, Date date) {
  const auto it = std::ranges::lower_bound(rows, date, {}, &Occurrence::due_date);
  return it != rows.end() && it->due_date == date ? &*it : nullptr;
}

bool is_done_or_skipped(std::span<const Occurrence> rows, Date date) {
  const Occurrence* row = find_occurrence_row(rows, date);
  return row != nullptr && (row->entry_id.has_value() || row->skipped);
}

Result<RecurringSchedule> load_occurrence_rows(Connection& connection, const RecurringItem& item) {
  const RecurrenceUnit unit = OV_TRY(parse_recurrence_unit(item.unit));
  RecurringSchedule schedule;
  schedule.rule = OV_TRY(RecurrenceRule::make(unit, item.every, item.anchor_date));
  Statement statement = OV_TRY(connection.prepare_cached(kOccurrenceRowsSql));
  statement.bind_int64(1, item.id);
  while (OV_TRY(statement.step())) schedule.rows.push_back(OV_TRY(read_occurrence_row(statement)));
  schedule.item = item;
  return schedule;
}

Result<std::vector<Date>> expand_occurrence_dates(const RecurringSchedule& schedule, Date from, Date to) {
  const RecurringItem& item = schedule.item;
  std::vector<Date> dates;
  if (item.status != "ACTIVE") return dates;
  const Date start = std::max(from, item.active_from);
  const Date end = item.end_date ? std::min(to, *item.end_date) : to;
  if (start > end || schedule.rule.anchor_date > end) return dates;

  // Done and skipped dates are generated and dropped, so a long history of
  // rows cannot shrink what one call looks at below the returned maximum.
  const std::uint64_t max_generated = schedule.rows.size() + kMaxExpandedDates;
  std::uint64_t generated = 0;
  for (std::uint64_t index = OV_TRY(occurrence_index_from(schedule.rule, start)); generated < max_generated;
       ++index) {
    const Date date = OV_TRY(occurrence_date(schedule.rule, index));
    if (date > end) break;
    ++generated;
    if (!is_done_or_skipped(schedule.rows, date)) {
      dates.push_back(date);
      if (dates.size() == kMaxExpandedDates) break;
    }
    if (index == kMaxIndex) break;
  }
  return dates;
}

Result<std::optional<std::string>> occurrence_block_reason(Connection& connection, const Book& book,
                                                           std::int64_t category_id, std::int64_t account_id,
                                                           Date date) {
  if (book.lock_date && date <= *book.lock_date) return std::optional<std::string>("period_locked");
  const Account account = OV_TRY(load_account(connection, book.id, account_id));
  if (is_archived(account)) return std::optional<std::string>("account_archived");
  const Account category = OV_TRY(load_account(connection, book.id, category_id));
  if (is_archived(category)) return std::optional<std::string>("account_archived");
  return std::optional<std::string>();
}

Result<OccurrenceView> occurrence_item(Connection& connection, const Book& book, const RecurringSchedule& schedule,
                                       Date due_date, Date today) {
  const RecurringItem& item = schedule.item;
  const Occurrence* row = find_occurrence_row(schedule.rows, due_date);

  OccurrenceView view;
  view.recurring_id = item.id;
  view.due_date = due_date;
  view.name = item.name;
  view.income = item.income;
  view.account_id = item.account_id;
  view.auto_post = item.auto_post;
  view.amount = row != nullptr && row->amount ? *row->amount : item.amount;
  view.days_left = days_from_date(due_date) - days_from_date(today);

  if (row != nullptr && row->entry_id) {
    view.state = row->entry_posted ? OccurrenceState::Done : OccurrenceState::Cancelled;
    if (row->entry_amount) view.amount = *row->entry_amount;
    view.entry_id = row->entry_id;
    view.entry_date = row->entry_date;
  } else if (row != nullptr && row->skipped) {
    view.state = OccurrenceState::Skipped;
  } else if (due_date < today) {
    view.state = OccurrenceState::Overdue;
  } else {
    view.state = due_date == today ? OccurrenceState::Due : OccurrenceState::Upcoming;
  }
  view.custom_amount = row != nullptr && row->amount.has_value() && !row->entry_id.has_value();

  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  view.amount_text = format_amount(view.amount, digits);
  if (item.auto_post && (view.state == OccurrenceState::Overdue || view.state == OccurrenceState::Due)) {
    view.blocked = OV_TRY(occurrence_block_reason(connection, book, item.category_id, item.account_id, due_date));
  }
  return view;
}

Status pending_occurrence(const RecurringSchedule& schedule, Date date) {
  const RecurringItem& item = schedule.item;
  const auto not_pending = [] { return fail(AppError::business_rule("occurrence_not_pending")); };
  if (item.status != "ACTIVE") return not_pending();
  if (date < item.active_from) return not_pending();
  if (item.end_date && date > *item.end_date) return not_pending();
  if (date < schedule.rule.anchor_date) return not_pending();
  if (OV_TRY(next_occurrence_from(schedule.rule, date)) != date) return not_pending();
  if (is_done_or_skipped(schedule.rows, date)) return not_pending();
  return {};
}

}  // namespace ov
