// Activity, output and savings-goal statements. Output totals are summed from
// the output records on every read, so an added or removed output needs no
// correction elsewhere.
#include "storage/repo/activities_goals.h"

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
using repo_detail::optional_date_text;
using repo_detail::parse_optional_date;
using repo_detail::pull_row;
using repo_detail::read_all_rows;

constexpr std::string_view kActivityQuery =
    "SELECT a.id, a.parent_id, a.kind, a.name, a.start_date, a.end_date, a.measure_micro,\n"
    "       a.archived_at IS NOT NULL, a.note, a.party_id, a.ownership, a.season,\n"
    "       (SELECT SUM(o.quantity_micro) FROM activity_outputs o\n"
    "         WHERE o.activity_id = a.id\n"
    "           AND (?3 IS NULL OR o.date >= ?3) AND (?4 IS NULL OR o.date <= ?4)),\n"
    "       a.output_unit, a.agreed_amount\n"
    "  FROM activities a\n"
    " WHERE a.book_id = ?1 AND (?2 IS NULL OR a.id = ?2)\n"
    " ORDER BY a.id";

constexpr std::string_view kInsertOutput =
    "INSERT INTO activity_outputs (book_id, activity_id, date, quantity_micro, note, created_at)\n"
    "     VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

constexpr std::string_view kInsertGoal =
    "INSERT INTO savings_goals (book_id, account_id, name, target, target_date, created_at)\n"
    "     VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

constexpr std::string_view kQueryGoals =
    "SELECT id, account_id, name, target, target_date FROM savings_goals\n"
    " WHERE book_id = ?1 ORDER BY id";

Result<Activity> read_activity_row(const Statement& row) {
  Activity activity;
  activity.id = OV_TRY(row.column_int64(0));
  activity.parent_id = OV_TRY(row.column_optional_int64(1));
  activity.kind = OV_TRY(row.column_text(2));
  activity.name = OV_TRY(row.column_text(3));
  const std::optional<std::string> start_date = OV_TRY(row.column_optional_text(4));
  const std::optional<std::string> end_date = OV_TRY(row.column_optional_text(5));
  activity.measure_micro = OV_TRY(row.column_optional_int64(6));
  activity.archived = OV_TRY(row.column_int64(7)) != 0;
  activity.note = OV_TRY(row.column_optional_text(8));
  activity.party_id = OV_TRY(row.column_optional_int64(9));
  activity.ownership = OV_TRY(row.column_optional_text(10));
  activity.season = OV_TRY(row.column_optional_text(11));
  activity.output_quantity_micro = OV_TRY(row.column_optional_int64(12));
  activity.output_unit = OV_TRY(row.column_optional_text(13));
  activity.agreed_amount = OV_TRY(row.column_optional_int64(14));

  activity.start_date = OV_TRY(parse_optional_date(start_date));
  activity.end_date = OV_TRY(parse_optional_date(end_date));
  return activity;
}

Result<Statement> prepare_activity_query(Connection& connection, std::int64_t book_id,
                                         std::optional<std::int64_t> activity_id, const ActivityPeriod& period) {
  Statement statement = OV_TRY(connection.prepare_cached(kActivityQuery));
  auto [from, to] = period_params(period);
  statement.bind_int64(1, book_id).bind_optional_int64(2, activity_id).bind_optional_text(3, from).bind_optional_text(
      4, to);
  return statement;
}

Result<SavingsGoal> read_goal_row(const Statement& row) {
  SavingsGoal goal;
  goal.id = OV_TRY(row.column_int64(0));
  goal.account_id = OV_TRY(row.column_int64(1));
  goal.name = OV_TRY(row.column_text(2));
  goal.target = OV_TRY(row.column_int64(3));
  goal.target_date = OV_TRY(column_optional_date(row, 4));
  return goal;
}

Result<ActivityEntryRow> convert_activity_entry_row(const Statement& row) {
  ActivityEntryRow entry;
  entry.entry_id = OV_TRY(row.column_int64(0));
  entry.date = OV_TRY(column_date(row, 1));
  entry.kind = OV_TRY(parse_entry_kind(OV_TRY(row.column_text(2))));
  entry.description = OV_TRY(row.column_optional_text(3));
  entry.category = OV_TRY(row.column_text(4));
  entry.income = OV_TRY(row.column_text(5)) == "INCOME";
  entry.amount = OV_TRY(row.column_int64(6));
  return entry;
}

Result<ActivityTotalsRow> convert_activity_totals_row(const Statement& row) {
  ActivityTotalsRow totals;
  totals.activity_id = OV_TRY(row.column_int64(0));
  totals.income = OV_TRY(row.column_int64(1));
  totals.expense = OV_TRY(row.column_int64(2));
  totals.entry_count = OV_TRY(row.column_int64(3));
  return totals;
}

Result<ActivityOutput> convert_activity_output_row(const Statement& row) {
  ActivityOutput output;
  output.id = OV_TRY(row.column_int64(0));
  output.date = OV_TRY(column_date(row, 1));
  output.quantity_micro = OV_TRY(row.column_int64(2));
  output.note = OV_TRY(row.column_optional_text(3));
  return output;
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> period_params(const ActivityPeriod& period) {
  return {optional_date_text(period.from), optional_date_text(period.to)};
}

Result<std::vector<Activity>> query_activities(Connection& connection, std::int64_t book_id,
                                               const ActivityPeriod& period) {
  Statement statement = OV_TRY(prepare_activity_query(connection, book_id, std::nullopt, period));
  return read_all_rows(statement, read_activity_row);
}

Result<Activity> load_activity(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                               const ActivityPeriod& period) {
  Statement statement = OV_TRY(prepare_activity_query(connection, book_id, activity_id, period));
  if (!OV_TRY(statement.step())) return fail(AppError::business_rule("activity_not_found"));
  return read_activity_row(statement);
}

Result<std::int64_t> insert_activity_output(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                            Date date, std::int64_t quantity_micro,
                                            const std::optional<std::string>& note, const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  // An output is summed with the others of its period, and a cost per unit
  // of output divides by it.
  OV_TRY(check_divisor(connection, Divisor::Output, quantity_micro));
  OV_TRY(change_ledger_volume(connection, output_volume(quantity_micro), {}));
  Statement statement = OV_TRY(connection.prepare(kInsertOutput));
  statement.bind_int64(1, book_id)
      .bind_int64(2, activity_id)
      .bind_text(3, date_text(date))
      .bind_int64(4, quantity_micro)
      .bind_optional_text(5, note)
      .bind_text(6, created_at);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Result<std::int64_t> insert_goal(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                 std::string_view name, std::int64_t target, std::optional<Date> target_date,
                                 const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kInsertGoal));
  statement.bind_int64(1, book_id)
      .bind_int64(2, account_id)
      .bind_text(3, trim_white_space(name))
      .bind_int64(4, target)
      .bind_optional_text(5, optional_date_text(target_date))
      .bind_text(6, created_at);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Result<std::vector<SavingsGoal>> query_goals(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kQueryGoals));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, read_goal_row);
}

Result<std::optional<ActivityEntryRow>> read_activity_entry_row(Statement& statement) {
  return pull_row(statement, convert_activity_entry_row);
}

Result<std::optional<ActivityTotalsRow>> read_activity_totals_row(Statement& statement) {
  return pull_row(statement, convert_activity_totals_row);
}

Result<std::optional<ActivityOutput>> read_activity_output_row(Statement& statement) {
  return pull_row(statement, convert_activity_output_row);
}

}  // namespace ov
