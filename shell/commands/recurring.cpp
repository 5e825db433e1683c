// Recurring item and occurrence commands: the items of a book, one item with
// its open and past dates, editing and pausing items, acting on one due date,
// and the run that posts every due date of the automatic items.
#include "shell/commands/registry_parts.h"

#include "core/amount_text.h"
#include "core/unicode_text.h"
#include "services/ledger/posting.h"
#include "services/planning/occurrences.h"
#include "services/planning/recurring_input.h"
#include "services/planning/recurring_post.h"
#include "services/planning/recurring_views.h"
#include "shell/dispatch/frame.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/planning_records.h"
#include "shell/records/record_support.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/plan_volume.h"

namespace ov {
namespace {

using namespace records;

constexpr std::size_t kOpenUpcomingDates = 6;
constexpr std::size_t kHistoryRows = 24;

Result<RecurringSchedule> load_schedule(Connection& c, std::int64_t book_id, std::int64_t item_id) {
  const RecurringItem item = OV_TRY(load_recurring(c, book_id, item_id));
  return load_occurrence_rows(c, item);
}

Result<std::string> write_recurring_detail(Connection& c, const Book& book, const RecurringSchedule& s, Date today) {
  std::vector<Date> open_dates = OV_TRY(expand_occurrence_dates(s, s.item.active_from, today));
  for (Date d : OV_TRY(upcoming_recurring_dates(s, today, kOpenUpcomingDates))) open_dates.push_back(d);

  json::Writer w;
  w.begin_object().key("item");
  write_recurring_view(w, OV_TRY(recurring_item_view(c, book, s, today)));
  w.key("open").begin_array();
  for (Date d : open_dates) write_occurrence_view(w, OV_TRY(occurrence_item(c, book, s, d, today)));
  w.end_array().key("history").begin_array();
  std::size_t taken = 0;
  for (auto row = s.rows.rbegin(); row != s.rows.rend() && taken < kHistoryRows; ++row) {
    if (!row->entry_id && !row->skipped) continue;  // only a one-time amount: still open
    write_occurrence_view(w, OV_TRY(occurrence_item(c, book, s, row->due_date, today)));
    ++taken;
  }
  w.end_array().end_object();
  return w.take();
}

// The oldest pending date up to today, else the first one after it.
Result<std::optional<Date>> next_pending_date(const RecurringSchedule& s, Date today) {
  std::vector<Date> due = OV_TRY(expand_occurrence_dates(s, s.item.active_from, today));
  if (!due.empty()) return std::optional(due.front());
  std::vector<Date> upcoming = OV_TRY(upcoming_recurring_dates(s, today, 1));
  if (!upcoming.empty()) return std::optional(upcoming.front());
  return std::optional<Date>();
}

Result<RecurringView> update_item(Connection& c, std::int64_t book_id, std::int64_t item_id,
                                  const RecurringInput& input, Date today) {
  const Book book = OV_TRY(load_book(c, book_id));
  return unit_of_work(c, [&]() -> Result<RecurringView> {
    const RecurringSchedule s = OV_TRY(load_schedule(c, book_id, item_id));
    if (s.item.status == "ENDED") return fail(AppError::business_rule("recurring_ended"));
    // The stored kind wins: an item never turns from expense into income.
    const ValidatedRecurring valid = OV_TRY(validate_recurring_input(c, book, s.item.income, input));
    const std::optional<Date> next = OV_TRY(next_pending_date(s, today));
    const bool changed = as_str(valid.unit) != s.item.unit || input.every != static_cast<std::int64_t>(s.item.every) ||
                         (next && input.start_date != *next && input.start_date != s.item.anchor_date);
    RecurringItemValues values = recurring_item_values(input, valid);
    // Only a new rule moves the start: otherwise the overdue dates stay due.
    values.anchor_date = changed ? input.start_date : s.item.anchor_date;
    values.active_from = changed ? input.start_date : s.item.active_from;
    OV_TRY(update_recurring_row(c, book_id, item_id, values));
    OV_TRY(set_recurring_extras(c, item_id, recurring_extras(valid)));
    return recurring_item_view(c, book, OV_TRY(load_schedule(c, book_id, item_id)), today);
  });
}

struct StatusMove {
  std::string_view action;
  std::string_view from;
  std::string_view to;
  bool resume;
};
constexpr StatusMove kStatusMoves[] = {
    {"PAUSE", "ACTIVE", "PAUSED", false},
    {"RESUME", "PAUSED", "ACTIVE", true},
    {"END", "ACTIVE", "ENDED", false},
    {"END", "PAUSED", "ENDED", false},
};

Result<RecurringView> change_status(Connection& c, std::int64_t book_id, std::int64_t item_id,
                                    std::string_view action, Date today) {
  const Book book = OV_TRY(load_book(c, book_id));
  const RecurringItem item = OV_TRY(load_recurring(c, book_id, item_id));
  const StatusMove* move = nullptr;
  for (const StatusMove& m : kStatusMoves)
    if (m.action == action && m.from == item.status) move = &m;
  if (!move) return fail(AppError::business_rule("recurring_status_invalid"));
  // Resuming starts from today, so the dates of the pause never fall due.
  std::optional<Date> active_from;
  if (move->resume) active_from = std::max(today, item.active_from);
  OV_TRY(update_recurring_status_row(c, book_id, item_id, move->to, active_from));
  return recurring_item_view(c, book, OV_TRY(load_schedule(c, book_id, item_id)), today);
}

// --- occurrences -------------------------------------------------------------

constexpr std::string_view kSkipSql =
    "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped) VALUES (?1, ?2, ?3, 1)\n"
    "ON CONFLICT (recurring_id, due_date) DO UPDATE SET skipped = 1\n"
    "WHERE recurring_occurrences.entry_id IS NULL";
constexpr std::string_view kPostedOnDateSql =
    "SELECT EXISTS (SELECT 1 FROM recurring_occurrences o JOIN entries e ON e.id = o.entry_id\n"
    "WHERE o.recurring_id = ?1 AND o.due_date = ?2 AND e.status = 'POSTED')";
constexpr std::string_view kDeleteRowSql =
    "DELETE FROM recurring_occurrences WHERE recurring_id = ?1 AND due_date = ?2";
constexpr std::string_view kSetAmountSql =
    "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, amount) VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (recurring_id, due_date) DO UPDATE SET amount = excluded.amount\n"
    "WHERE recurring_occurrences.entry_id IS NULL AND recurring_occurrences.skipped = 0";
constexpr std::string_view kClearAmountSql =
    "DELETE FROM recurring_occurrences WHERE recurring_id = ?1 AND due_date = ?2\n"
    "AND entry_id IS NULL AND skipped = 0";

AppError already_done() { return AppError::business_rule("occurrence_already_done"); }

Status skip(Connection& c, std::int64_t book_id, std::int64_t item_id, Date due) {
  return unit_of_work(c, [&]() -> Status {
    OV_TRY(pending_occurrence(OV_TRY(load_schedule(c, book_id, item_id)), due));
    Statement st = OV_TRY(c.prepare(kSkipSql));
    st.bind_int64(1, book_id).bind_int64(2, item_id).bind_text(3, date_text(due));
    OV_TRY(st.run());
    if (c.changes() == 0) return fail(already_done());
    return {};
  });
}

Status reopen(Connection& c, std::int64_t book_id, std::int64_t item_id, Date due) {
  OV_TRY(load_recurring(c, book_id, item_id));
  Statement posted = OV_TRY(c.prepare(kPostedOnDateSql));
  posted.bind_int64(1, item_id).bind_text(2, date_text(due));
  if (!OV_TRY(posted.step())) return fail(AppError::unexpected("database_error"));
  if (OV_TRY(posted.column_int64(0)) != 0) return fail(already_done());
  return unit_of_work(c, [&]() -> Status {
    const LedgerVolume one_off = OV_TRY(stored_occurrence_volume(c, item_id, due));
    Statement del = OV_TRY(c.prepare(kDeleteRowSql));
    del.bind_int64(1, item_id).bind_text(2, date_text(due));
    OV_TRY(del.run());
    if (c.changes() == 0) return {};
    return change_ledger_volume(c, {}, one_off, TablesHold::After);
  });
}

Status set_amount(Connection& c, std::int64_t book_id, std::int64_t item_id, Date due,
                  const std::optional<std::string>& typed) {
  const Book book = OV_TRY(load_book(c, book_id));
  std::optional<Amount> amount;
  if (const std::optional<std::string> text = non_empty_trimmed(typed)) {
    const MinorDigits digits = OV_TRY(currency_minor_digits(c, book.base_currency));
    amount = OV_TRY(parse_amount(*text, digits)).minor;
    if (*amount < 1) return fail(AppError::validation("amount_must_be_positive"));
  }
  return unit_of_work(c, [&]() -> Status {
    OV_TRY(pending_occurrence(OV_TRY(load_schedule(c, book_id, item_id)), due));
    const LedgerVolume before = OV_TRY(stored_occurrence_volume(c, item_id, due));
    if (amount) {
      Statement st = OV_TRY(c.prepare(kSetAmountSql));
      st.bind_int64(1, book_id).bind_int64(2, item_id).bind_text(3, date_text(due)).bind_int64(4, *amount);
      OV_TRY(st.run());
      if (c.changes() == 0) return fail(already_done());
      return change_ledger_volume(c, planned_volume(*amount), before, TablesHold::After);
    }
    // Such a row holds nothing but the one-time amount: the date falls back
    // to the item's amount.
    Statement st = OV_TRY(c.prepare(kClearAmountSql));
    st.bind_int64(1, item_id).bind_text(2, date_text(due));
    OV_TRY(st.run());
    if (c.changes() == 0) return {};
    return change_ledger_volume(c, {}, before, TablesHold::After);
  });
}

// Four values in an array leave out the idempotency key; three lack the
// account and are refused by its missing key.
Read<ConfirmInput> read_confirm_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"dueDate", "amount", "date", "accountId", "idempotencyKey"}, path);
  if (!f) return std::unexpected(f.error());
  ConfirmInput in;
  OV_RECORD_FIELD(in.due_date, f->date("dueDate"));
  OV_RECORD_FIELD(in.amount, f->text("amount"));
  OV_RECORD_FIELD(in.date, f->date("date"));
  OV_RECORD_FIELD(in.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(in.idempotency_key, f->opt_text("idempotencyKey"));
  return in;
}

std::string write_run_result(const RecurringRunResult& r) {
  json::Writer w;
  w.begin_object()
      .key("posted").integer(r.posted)
      .key("locked").integer(r.locked)
      .key("failed").integer(r.failed)
      .end_object();
  return w.take();
}

// --- commands ----------------------------------------------------------------

void list_recurring(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_recurring_views(OV_TRY(load_recurring_list(c, book_id, today)));
  });
}

void get_recurring(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    const Book book = OV_TRY(load_book(c, book_id));
    return write_recurring_detail(c, book, OV_TRY(load_schedule(c, book_id, item_id)), today);
  });
}

void add_recurring(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_recurring_input));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_recurring_view(OV_TRY(create_recurring_item(c, book_id, input, today)));
  });
}

void update_recurring(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(input, args->record("input", read_recurring_input));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_recurring_view(OV_TRY(update_item(c, book_id, item_id, input, today)));
  });
}

void set_recurring_status(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(action, args->text("action"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_recurring_view(OV_TRY(change_status(c, book_id, item_id, action, today)));
  });
}

void get_occurrence(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(due, args->date("dueDate"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    const Book book = OV_TRY(load_book(c, book_id));
    const RecurringSchedule s = OV_TRY(load_schedule(c, book_id, item_id));
    OV_TRY(pending_occurrence(s, due));
    return write_occurrence_view(OV_TRY(occurrence_item(c, book, s, due, today)));
  });
}

using OccurrenceAction = Status (*)(Connection&, std::int64_t, std::int64_t, Date);

void run_occurrence_action(CommandCall& call, OccurrenceAction action) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(due, args->date("dueDate"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(action(c, book_id, item_id, due));
    return std::string("null");
  });
}

void skip_occurrence(CommandCall& call) { run_occurrence_action(call, &skip); }
void reopen_occurrence(CommandCall& call) { run_occurrence_action(call, &reopen); }

void set_occurrence_amount(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(due, args->date("dueDate"));
  OV_ARG(amount, args->opt_text("amount"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(set_amount(c, book_id, item_id, due, amount));
    return std::string("null");
  });
}

void confirm_occurrence(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(item_id, args->i64("recurringId"));
  OV_ARG(input, args->record("input", read_confirm_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(confirm_recurring_occurrence(c, book_id, item_id, input)));
  });
}

void run_recurring(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_run_result(OV_TRY(post_due_occurrences(c, book_id, today)));
  });
}

}  // namespace

void register_recurring_commands(CommandRegistry& r) {
  r.add("list_recurring", &list_recurring);
  r.add("get_recurring", &get_recurring);
  r.add("add_recurring", &add_recurring);
  r.add("update_recurring", &update_recurring);
  r.add("set_recurring_status", &set_recurring_status);
  r.add("get_occurrence", &get_occurrence);
  r.add("skip_occurrence", &skip_occurrence);
  r.add("reopen_occurrence", &reopen_occurrence);
  r.add("set_occurrence_amount", &set_occurrence_amount);
  r.add("confirm_occurrence", &confirm_occurrence);
  r.add("run_recurring", &run_recurring);
}

}  // namespace ov
