// Activity figures summed from the posted lines and open debts that carry an
// activity, and the view of one activity with its seasons rolled into it.
#include "services/planning/activity_views.h"

#include <utility>

#include "core/money.h"
#include "services/credit/debts.h"
#include "services/ledger/rate_text.h"
#include "services/planning/checked_sums.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/debts_loans.h"
#include "storage/statement.h"

namespace ov {
namespace {

using planning::minus;
using planning::plus;

constexpr std::string_view kActivityFiguresSql =
    "SELECT l.activity_id,\n"
    "       COALESCE(SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount END), 0),\n"
    "       COALESCE(SUM(CASE WHEN a.type = 'EXPENSE' THEN l.amount END), 0),\n"
    "       COUNT(DISTINCT l.entry_id)\n"
    "  FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    " WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id IS NOT NULL\n"
    "   AND a.type IN ('INCOME', 'EXPENSE')\n"
    "   AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    " GROUP BY l.activity_id";

constexpr std::string_view kDebtActivitySql =
    "SELECT activity_id FROM entry_lines\n"
    " WHERE entry_id = ?1 AND activity_id IS NOT NULL ORDER BY line_no LIMIT 1";

Result<std::optional<std::int64_t>> debt_activity(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kDebtActivitySql));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(OV_TRY(statement.column_int64(0)));
}

Result<std::map<std::int64_t, ActivityOpenDebts>> load_open_debts(Connection& connection, std::int64_t book_id) {
  std::map<std::int64_t, ActivityOpenDebts> open;
  for (const Debt& debt : OV_TRY(query_debts(connection, book_id, std::nullopt))) {
    const Amount remaining = OV_TRY(debt_remaining(debt));
    if (remaining <= 0) continue;
    const std::optional<std::int64_t> activity_id = OV_TRY(debt_activity(connection, debt.id));
    if (!activity_id) continue;
    ActivityOpenDebts& sums = open[*activity_id];
    Amount& side = debt.receivable ? sums.receivable : sums.payable;
    side = OV_TRY(plus(side, remaining));
  }
  return open;
}

Result<std::optional<Amount>> per_whole_unit(Amount value, std::optional<std::int64_t> divisor_micro) {
  if (!divisor_micro || *divisor_micro <= 0) return std::optional<Amount>();
  return std::optional<Amount>(OV_TRY(mul_div_round(value, kMicroPerUnit, *divisor_micro)));
}

}  // namespace

ActivityFigures own_figures(const ActivityTotals& totals, std::int64_t activity_id) {
  const auto found = totals.figures.find(activity_id);
  return found == totals.figures.end() ? ActivityFigures{} : found->second;
}

Result<ActivityTotals> load_activity_totals(Connection& connection, std::int64_t book_id,
                                            const ActivityPeriod& period) {
  ActivityTotals totals;
  totals.activities = OV_TRY(query_activities(connection, book_id, period));

  Statement statement = OV_TRY(connection.prepare_cached(kActivityFiguresSql));
  auto [from, to] = period_params(period);
  statement.bind_int64(1, book_id).bind_optional_text(2, from).bind_optional_text(3, to);
  while (const std::optional<ActivityTotalsRow> row = OV_TRY(read_activity_totals_row(statement))) {
    totals.figures[row->activity_id] =
        ActivityFigures{.income = row->income, .expense = row->expense, .entry_count = row->entry_count};
  }

  if (totals.activities.empty()) return totals;
  totals.open_debts = OV_TRY(load_open_debts(connection, book_id));
  return totals;
}

Result<ActivityView> build_activity_view(const ActivityTotals& totals, Connection& connection, const Book& book,
                                         const Activity& activity) {
  std::vector<std::int64_t> members{activity.id};
  for (const Activity& other : totals.activities) {
    if (other.parent_id == activity.id) members.push_back(other.id);
  }

  ActivityView view;
  for (const std::int64_t member : members) {
    const ActivityFigures figures = own_figures(totals, member);
    view.income = OV_TRY(plus(view.income, figures.income));
    view.expense = OV_TRY(plus(view.expense, figures.expense));
    view.entry_count = OV_TRY(plus(view.entry_count, figures.entry_count));
    if (const auto open = totals.open_debts.find(member); open != totals.open_debts.end()) {
      view.receivable = OV_TRY(plus(view.receivable, open->second.receivable));
      view.payable = OV_TRY(plus(view.payable, open->second.payable));
    }
  }

  // The measure and outputs are the activity's own: a field's seasons add
  // their costs to it, never their harvest.
  const std::optional<std::int64_t> output = activity.output_quantity_micro;
  const bool has_output = output && *output > 0;
  view.cost_per_measure = OV_TRY(per_whole_unit(view.expense, activity.measure_micro));
  if (has_output) {
    const std::optional<Amount> per_measure = OV_TRY(per_whole_unit(*output, activity.measure_micro));
    if (per_measure) view.output_per_measure_text = micro_text(*per_measure);
    view.cost_per_output = OV_TRY(per_whole_unit(view.expense, output));
  }

  if (activity.parent_id) {
    for (const Activity& other : totals.activities) {
      if (other.id == *activity.parent_id) view.parent_name = other.name;
    }
  }
  if (activity.party_id) view.party_name = OV_TRY(load_party(connection, book.id, *activity.party_id)).name;
  if (activity.measure_micro) view.measure_text = micro_text(*activity.measure_micro);
  if (output) view.output_text = micro_text(*output);
  if (activity.agreed_amount) {
    view.agreed_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, *activity.agreed_amount));
    const Amount open = OV_TRY(minus(*activity.agreed_amount, view.income));
    view.agreed = activity.agreed_amount;
    view.unbilled = open > 0 ? open : 0;
  }
  view.net = OV_TRY(minus(view.income, view.expense));

  view.id = activity.id;
  view.kind = activity.kind;
  view.name = activity.name;
  view.parent_id = activity.parent_id;
  view.start_date = activity.start_date;
  view.end_date = activity.end_date;
  view.note = activity.note;
  view.party_id = activity.party_id;
  view.ownership = activity.ownership;
  view.season = activity.season;
  view.output_unit = activity.output_unit;
  view.archived = activity.archived;
  return view;
}

Result<std::vector<ActivityView>> build_child_views(const ActivityTotals& totals, Connection& connection,
                                                    const Book& book, std::int64_t activity_id) {
  std::vector<ActivityView> views;
  for (const Activity& child : totals.activities) {
    if (child.parent_id == activity_id) views.push_back(OV_TRY(build_activity_view(totals, connection, book, child)));
  }
  return views;
}

}  // namespace ov
