// Month budgets: limits kept as rows that hold from their month on, so that
// changing a limit never rewrites an earlier month, and spending per limit
// summed over the category and every category below it.
#include "services/planning/budgets.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "core/amount_text.h"
#include "core/entry_kind.h"
#include "core/money.h"
#include "services/planning/checked_sums.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/ledger_volume.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

using SpendingByAccount = std::map<std::int64_t, Amount>;

Result<Date> first_of_month(Date date) { return add_months(date, 0, 1); }

// The limit removed when nothing but white space was typed.
Result<std::optional<Amount>> typed_limit(const std::optional<std::string>& text, MinorDigits digits) {
  const std::optional<std::string> trimmed = non_empty_trimmed(text);
  if (!trimmed) return std::optional<Amount>();
  const Amount amount = OV_TRY(parse_amount(*trimmed, digits)).minor;
  if (amount <= 0) return fail(AppError::validation("amount_must_be_positive"));
  return std::optional<Amount>(amount);
}

// The category and every account below it at any depth.
std::set<std::int64_t> category_tree(const std::vector<Account>& accounts, std::int64_t root) {
  std::set<std::int64_t> ids{root};
  std::deque<std::int64_t> queue{root};
  while (!queue.empty()) {
    const std::int64_t parent = queue.front();
    queue.pop_front();
    for (const Account& account : accounts) {
      // The set also stops a damaged parent chain that loops.
      if (account.parent_id == parent && ids.insert(account.id).second) queue.push_back(account.id);
    }
  }
  return ids;
}

Result<BudgetLine> budget_line(std::optional<std::int64_t> category_id, std::string name, Amount limit,
                               Amount spent, MinorDigits digits) {
  const GoalFigures figures = OV_TRY(goal_figures(limit, spent));
  BudgetLine line;
  line.category_id = category_id;
  line.name = std::move(name);
  line.limit = limit;
  line.spent = std::max<Amount>(spent, 0);
  line.remaining = figures.remaining;
  line.over = figures.excess;
  line.percent = figures.percent;
  line.limit_text = format_amount(limit, digits);
  return line;
}

std::uint32_t saturated_count(std::size_t count) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::string month_text(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(date.year), static_cast<unsigned>(date.month));
  return text;
}

Result<BudgetView> save_budget_limit(Connection& connection, std::int64_t book_id, Date month,
                                     const BudgetInput& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  if (input.category_id) {
    const Account category = OV_TRY(load_account(connection, book.id, *input.category_id));
    if (category.subtype != AccountSubtype::ExpenseCategory || category.is_system) {
      return fail(AppError::validation("category_mismatch"));
    }
  }
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  const std::optional<Amount> amount = OV_TRY(typed_limit(input.amount, digits));
  // The percent divides what the month spent by the limit.
  if (amount) OV_TRY(check_divisor(connection, Divisor::Percent, *amount));
  const Date start = OV_TRY(first_of_month(month));
  const Date next = OV_TRY(add_months(start, 1, 1));
  const std::string this_month = month_text(start);
  const std::string next_month = month_text(next);

  // The month's budget is computed before the rows commit: a budget that
  // cannot be computed leaves the limit unset.
  return unit_of_work(connection, [&]() -> Result<BudgetView> {
    // Read before writing: this month's new row would otherwise be what the
    // next month inherits.
    const std::optional<Amount> next_limit =
        OV_TRY(effective_budget_amount(connection, book.id, input.category_id, next_month));
    OV_TRY(set_budget_month(connection, book.id, input.category_id, this_month, amount));
    if (input.only_this_month && !OV_TRY(budget_month_exists(connection, book.id, input.category_id, next_month))) {
      OV_TRY(set_budget_month(connection, book.id, input.category_id, next_month, next_limit));
    }
    return compute_month_budget(connection, book.id, month);
  });
}

Result<BudgetView> compute_month_budget(Connection& connection, std::int64_t book_id, Date month) {
  const Book book = OV_TRY(load_book(connection, book_id));
  BudgetView view;
  view.currency = book.base_currency;
  view.month_start = OV_TRY(first_of_month(month));
  view.month_end = OV_TRY(add_months(month, 0, 31));

  const std::vector<AccountBalance> totals =
      OV_TRY(income_expense_totals(connection, book.id, view.month_start, view.month_end));
  SpendingByAccount spending;
  for (const AccountBalance& total : totals) {
    if (total.type != AccountType::Expense) continue;
    spending[total.account_id] = total.amount;
    view.total_spent = OV_TRY(planning::plus(view.total_spent, total.amount));
  }

  const std::vector<Account> accounts = OV_TRY(query_accounts(connection, book.id));
  const std::vector<BudgetLimit> limits = OV_TRY(effective_budgets(connection, book.id, month_text(view.month_start)));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  for (const BudgetLimit& limit : limits) {
    if (!limit.category_id) {
      view.general = OV_TRY(budget_line(std::nullopt, "", limit.amount, view.total_spent, digits));
      continue;
    }
    const auto category = std::ranges::find(accounts, *limit.category_id, &Account::id);
    if (category == accounts.end()) continue;  // a category since removed from the book
    Amount spent = 0;
    for (const std::int64_t id : category_tree(accounts, category->id)) {
      if (const auto it = spending.find(id); it != spending.end()) spent = OV_TRY(planning::plus(spent, it->second));
    }
    view.categories.push_back(OV_TRY(budget_line(category->id, category->name, limit.amount, spent, digits)));
  }
  std::ranges::stable_sort(view.categories, [](const BudgetLine& a, const BudgetLine& b) {
    const bool over_a = a.over > 0;
    const bool over_b = b.over > 0;
    if (over_a != over_b) return over_a;
    if (a.percent != b.percent) return a.percent > b.percent;
    return a.name < b.name;
  });
  return view;
}

Result<std::optional<DashboardBudget>> summarize_month_budget(Connection& connection, std::int64_t book_id,
                                                              Date month) {
  const Date start = OV_TRY(first_of_month(month));
  const std::vector<BudgetLimit> limits = OV_TRY(effective_budgets(connection, book_id, month_text(start)));
  if (limits.empty()) return std::optional<DashboardBudget>();
  const BudgetView view = OV_TRY(compute_month_budget(connection, book_id, month));
  DashboardBudget summary;
  summary.general = view.general;
  summary.category_count = saturated_count(view.categories.size());
  summary.over_count = saturated_count(static_cast<std::size_t>(
      std::ranges::count_if(view.categories, [](const BudgetLine& line) { return line.over > 0; })));
  return std::optional<DashboardBudget>(summary);
}

}  // namespace ov
