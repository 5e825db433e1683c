// Budget, card-cycle, recurring-item and occurrence statements. A budget row
// holds from its month until the next row of its category, so changing a
// limit from a month on never rewrites the months before it.
#include "storage/repo/budgets_recurring.h"

#include <sqlite3.h>

#include <limits>
#include <utility>

#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/plan_volume.h"
#include "storage/repo/optional_columns.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

using repo_detail::column_date;
using repo_detail::column_optional_date;
using repo_detail::column_optional_unsigned;
using repo_detail::column_unsigned;
using repo_detail::optional_date_text;
using repo_detail::read_all_rows;

constexpr std::string_view kDeleteBudgetMonth =
    "DELETE FROM budget_months\n"
    " WHERE book_id = ?1 AND COALESCE(category_id, 0) = COALESCE(?2, 0) AND month = ?3";
constexpr std::string_view kInsertBudgetMonth =
    "INSERT INTO budget_months (book_id, category_id, month, amount) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kBudgetMonthExists =
    "SELECT EXISTS (SELECT 1 FROM budget_months\n"
    "                WHERE book_id = ?1 AND COALESCE(category_id, 0) = COALESCE(?2, 0)\n"
    "                  AND month = ?3)";
constexpr std::string_view kEffectiveBudgets =
    "SELECT b.category_id, b.amount\n"
    "  FROM budget_months b\n"
    " WHERE b.book_id = ?1 AND b.amount IS NOT NULL\n"
    "   AND b.month = (SELECT MAX(x.month) FROM budget_months x\n"
    "                   WHERE x.book_id = b.book_id\n"
    "                     AND COALESCE(x.category_id, 0) = COALESCE(b.category_id, 0)\n"
    "                     AND x.month <= ?2)\n"
    " ORDER BY b.id";

constexpr std::string_view kInsertCardCycle =
    "INSERT OR IGNORE INTO card_cycles (book_id, account_id, valid_until, statement_day, due_day)\n"
    "     VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr std::string_view kInsertRecurring =
    "INSERT INTO recurring_items (book_id, income, name, amount, category_id, account_id, unit,\n"
    "                             every, anchor_date, active_from, end_date, auto_post, note,\n"
    "                             created_at)\n"
    "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
constexpr std::string_view kUpdateRecurring =
    "UPDATE recurring_items\n"
    "   SET name = ?3, amount = ?4, category_id = ?5, account_id = ?6, unit = ?7,\n"
    "       every = ?8, anchor_date = ?9, active_from = ?10, end_date = ?11,\n"
    "       auto_post = ?12, note = ?13\n"
    " WHERE book_id = ?1 AND id = ?2";
constexpr std::string_view kSetRecurringExtras =
    "UPDATE recurring_items\n"
    "   SET party_id = ?2, vat_rate_micro = ?3, vat_included = ?4, vat_deductible = ?5,\n"
    "       activity_id = ?6\n"
    " WHERE id = ?1";
constexpr std::string_view kUpdateRecurringStatus =
    "UPDATE recurring_items\n"
    "   SET status = ?3, active_from = COALESCE(?4, active_from)\n"
    " WHERE book_id = ?1 AND id = ?2";
constexpr std::string_view kLoadRecurringExtras =
    "SELECT party_id, vat_rate_micro, vat_included, vat_deductible, activity_id\n"
    "  FROM recurring_items WHERE id = ?1";

#define OV_RECURRING_ITEM_QUERY                                                           \
  "SELECT id, income, name, amount, category_id, account_id, unit, every, anchor_date,\n" \
  "       active_from, end_date, auto_post, status, note\n"                               \
  "  FROM recurring_items"

constexpr std::string_view kQueryRecurringItems = OV_RECURRING_ITEM_QUERY " WHERE book_id = ?1 ORDER BY id";
constexpr std::string_view kLoadRecurring = OV_RECURRING_ITEM_QUERY " WHERE book_id = ?1 AND id = ?2";

#undef OV_RECURRING_ITEM_QUERY

constexpr std::string_view kRecordOccurrence =
    "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, entry_id)\n"
    "     VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (recurring_id, due_date) DO UPDATE\n"
    "   SET entry_id = excluded.entry_id, skipped = 0\n"
    " WHERE recurring_occurrences.entry_id IS NULL";

constexpr std::uint8_t kMaxCardDay = 31;

AppError recurring_not_found() { return AppError::business_rule("recurring_not_found"); }

Status require_changed_item(Connection& connection) {
  if (connection.changes() == 0) return fail(recurring_not_found());
  return {};
}

Result<BudgetLimit> read_budget_row(const Statement& row) {
  BudgetLimit limit;
  limit.category_id = OV_TRY(row.column_optional_int64(0));
  limit.amount = OV_TRY(row.column_int64(1));
  return limit;
}

// Binds ?3..?13 of the insert and the update alike; the two differ only in
// what comes before the name.
void bind_item_values(Statement& statement, int name_index, const RecurringItemValues& item) {
  statement.bind_text(name_index, trim_white_space(item.name))
      .bind_int64(name_index + 1, item.amount)
      .bind_int64(name_index + 2, item.category_id)
      .bind_int64(name_index + 3, item.account_id)
      .bind_text(name_index + 4, item.unit)
      .bind_int64(name_index + 5, item.every)
      .bind_text(name_index + 6, date_text(item.anchor_date))
      .bind_text(name_index + 7, date_text(item.active_from))
      .bind_optional_text(name_index + 8, optional_date_text(item.end_date))
      .bind_int64(name_index + 9, item.auto_post ? 1 : 0)
      .bind_optional_text(name_index + 10, item.note);
}

Result<RecurringItem> read_recurring_row(const Statement& row) {
  RecurringItem item;
  item.id = OV_TRY(row.column_int64(0));
  item.income = OV_TRY(row.column_int64(1)) != 0;
  item.name = OV_TRY(row.column_text(2));
  item.amount = OV_TRY(row.column_int64(3));
  item.category_id = OV_TRY(row.column_int64(4));
  item.account_id = OV_TRY(row.column_int64(5));
  item.unit = OV_TRY(row.column_text(6));
  item.every = static_cast<std::uint32_t>(OV_TRY(column_unsigned(row, 7, std::numeric_limits<std::uint32_t>::max())));
  item.anchor_date = OV_TRY(column_date(row, 8));
  item.active_from = OV_TRY(column_date(row, 9));
  item.end_date = OV_TRY(column_optional_date(row, 10));
  item.auto_post = OV_TRY(row.column_int64(11)) != 0;
  item.status = OV_TRY(row.column_text(12));
  item.note = OV_TRY(row.column_optional_text(13));
  return item;
}

bool card_day_in_range(std::uint8_t day) { return day >= 1 && day <= kMaxCardDay; }

}  // namespace

// --- budgets ----------------------------------------------------------------

Status set_budget_month(Connection& connection, std::int64_t book_id, std::optional<std::int64_t> category_id,
                        std::string_view month, std::optional<std::int64_t> amount) {
  {
    Statement remove = OV_TRY(connection.prepare(kDeleteBudgetMonth));
    remove.bind_int64(1, book_id).bind_optional_int64(2, category_id).bind_text(3, month);
    OV_TRY(remove.run());
  }
  Statement insert = OV_TRY(connection.prepare(kInsertBudgetMonth));
  insert.bind_int64(1, book_id).bind_optional_int64(2, category_id).bind_text(3, month).bind_optional_int64(4, amount);
  return insert.run();
}

Result<bool> budget_month_exists(Connection& connection, std::int64_t book_id,
                                 std::optional<std::int64_t> category_id, std::string_view month) {
  Statement statement = OV_TRY(connection.prepare(kBudgetMonthExists));
  statement.bind_int64(1, book_id).bind_optional_int64(2, category_id).bind_text(3, month);
  OV_TRY(statement.step_row());
  return OV_TRY(statement.column_int64(0)) != 0;
}

Result<std::vector<BudgetLimit>> effective_budgets(Connection& connection, std::int64_t book_id,
                                                   std::string_view month) {
  Statement statement = OV_TRY(connection.prepare_cached(kEffectiveBudgets));
  statement.bind_int64(1, book_id).bind_text(2, month);
  return read_all_rows(statement, read_budget_row);
}

Result<std::optional<std::int64_t>> effective_budget_amount(Connection& connection, std::int64_t book_id,
                                                            std::optional<std::int64_t> category_id,
                                                            std::string_view month) {
  const std::vector<BudgetLimit> limits = OV_TRY(effective_budgets(connection, book_id, month));
  for (const BudgetLimit& limit : limits) {
    if (limit.category_id == category_id) return std::optional<std::int64_t>(limit.amount);
  }
  return std::optional<std::int64_t>();
}

// --- card cycles ------------------------------------------------------------

Status insert_card_cycle(Connection& connection, std::int64_t book_id, std::int64_t account_id, Date valid_until,
                         std::uint8_t statement_day, std::optional<std::uint8_t> due_day) {
  // OR IGNORE would also swallow the table's CHECK on the days and report a
  // row that was never written as stored; refuse such days the way the
  // CHECK itself does.
  if (!card_day_in_range(statement_day) || (due_day && !card_day_in_range(*due_day))) {
    return fail(map_sqlite_error({SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: card cycle day", false}));
  }
  Statement statement = OV_TRY(connection.prepare(kInsertCardCycle));
  statement.bind_int64(1, book_id)
      .bind_int64(2, account_id)
      .bind_text(3, date_text(valid_until))
      .bind_int64(4, statement_day);
  if (due_day) {
    statement.bind_int64(5, *due_day);
  } else {
    statement.bind_null(5);
  }
  return statement.run();
}

Result<StoredCardCycle> read_card_cycle_row(const Statement& row) {
  StoredCardCycle cycle;
  cycle.valid_until = OV_TRY(column_date(row, 0));
  cycle.statement_day = static_cast<std::uint8_t>(OV_TRY(column_unsigned(row, 1, 255)));
  const std::optional<std::uint64_t> due_day = OV_TRY(column_optional_unsigned(row, 2, 255));
  if (due_day) cycle.due_day = static_cast<std::uint8_t>(*due_day);
  return cycle;
}

// --- recurring items --------------------------------------------------------

Result<std::int64_t> insert_recurring(Connection& connection, std::int64_t book_id, bool income,
                                      const RecurringItemValues& item, const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  OV_TRY(change_ledger_volume(connection, recurring_amount_volume(item.amount), {}));
  Statement statement = OV_TRY(connection.prepare(kInsertRecurring));
  statement.bind_int64(1, book_id).bind_int64(2, income ? 1 : 0);
  bind_item_values(statement, 3, item);
  statement.bind_text(14, created_at);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status update_recurring_row(Connection& connection, std::int64_t book_id, std::int64_t item_id,
                            const RecurringItemValues& item) {
  OV_TRY(change_ledger_volume(connection, recurring_amount_volume(item.amount),
                              OV_TRY(stored_recurring_volume(connection, book_id, item_id))));
  Statement statement = OV_TRY(connection.prepare(kUpdateRecurring));
  statement.bind_int64(1, book_id).bind_int64(2, item_id);
  bind_item_values(statement, 3, item);
  OV_TRY(statement.run());
  return require_changed_item(connection);
}

Status set_recurring_extras(Connection& connection, std::int64_t item_id, const RecurringExtras& extras) {
  Statement statement = OV_TRY(connection.prepare(kSetRecurringExtras));
  statement.bind_int64(1, item_id)
      .bind_optional_int64(2, extras.party_id)
      .bind_optional_int64(3, extras.vat_rate_micro)
      .bind_int64(4, extras.vat_included ? 1 : 0)
      .bind_int64(5, extras.vat_deductible ? 1 : 0)
      .bind_optional_int64(6, extras.activity_id);
  return statement.run();
}

Status update_recurring_status_row(Connection& connection, std::int64_t book_id, std::int64_t item_id,
                                   std::string_view status, std::optional<Date> active_from) {
  Statement statement = OV_TRY(connection.prepare(kUpdateRecurringStatus));
  statement.bind_int64(1, book_id)
      .bind_int64(2, item_id)
      .bind_text(3, status)
      .bind_optional_text(4, optional_date_text(active_from));
  OV_TRY(statement.run());
  return require_changed_item(connection);
}

Result<RecurringExtras> load_recurring_extras(Connection& connection, std::int64_t item_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadRecurringExtras));
  statement.bind_int64(1, item_id);
  if (!OV_TRY(statement.step())) return fail(recurring_not_found());
  RecurringExtras extras;
  extras.party_id = OV_TRY(statement.column_optional_int64(0));
  extras.vat_rate_micro = OV_TRY(statement.column_optional_int64(1));
  extras.vat_included = OV_TRY(statement.column_int64(2)) != 0;
  extras.vat_deductible = OV_TRY(statement.column_int64(3)) != 0;
  extras.activity_id = OV_TRY(statement.column_optional_int64(4));
  return extras;
}

Result<std::vector<RecurringItem>> query_recurring_items(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kQueryRecurringItems));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, read_recurring_row);
}

Result<RecurringItem> load_recurring(Connection& connection, std::int64_t book_id, std::int64_t item_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadRecurring));
  statement.bind_int64(1, book_id).bind_int64(2, item_id);
  if (!OV_TRY(statement.step())) return fail(recurring_not_found());
  return read_recurring_row(statement);
}

// --- occurrences ------------------------------------------------------------

Status record_occurrence(Connection& connection, std::int64_t book_id, std::int64_t item_id, Date due_date,
                         std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kRecordOccurrence));
  statement.bind_int64(1, book_id).bind_int64(2, item_id).bind_text(3, date_text(due_date)).bind_int64(4, entry_id);
  OV_TRY(statement.run());
  // The upsert's WHERE leaves a row that has its entry untouched, which is
  // the one case that changes nothing.
  if (connection.changes() == 0) return fail(AppError::business_rule("occurrence_already_done"));
  return {};
}

Result<Occurrence> read_occurrence_row(const Statement& row) {
  Occurrence occurrence;
  occurrence.due_date = OV_TRY(column_date(row, 0));
  occurrence.entry_id = OV_TRY(row.column_optional_int64(1));
  const std::optional<std::string> status = OV_TRY(row.column_optional_text(2));
  occurrence.entry_posted = status == "POSTED";
  occurrence.entry_date = OV_TRY(column_optional_date(row, 3));
  occurrence.entry_amount = OV_TRY(row.column_optional_int64(4));
  occurrence.skipped = OV_TRY(row.column_int64(5)) != 0;
  occurrence.amount = OV_TRY(row.column_optional_int64(6));
  return occurrence;
}

}  // namespace ov
