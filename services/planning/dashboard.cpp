// The dashboard of one book and the all-books summary, computed from the
// balances over every posted line and the month's income and expense lines.
#include "services/planning/dashboard.h"

#include <algorithm>
#include <utility>

#include "services/planning/checked_sums.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/statement.h"

namespace ov {
namespace {

using planning::minus;
using planning::plus;

constexpr std::uint8_t kLastDay = 31;  // clamped to the month's length

Status add_month_totals(Connection& connection, const Book& book, Dashboard& dashboard) {
  Amount income_lines = 0;
  for (const AccountBalance& total :
       OV_TRY(income_expense_totals(connection, book.id, dashboard.month_start, dashboard.month_end))) {
    if (total.type == AccountType::Income) income_lines = OV_TRY(plus(income_lines, total.amount));
    if (total.type == AccountType::Expense)
      dashboard.month_expense = OV_TRY(plus(dashboard.month_expense, total.amount));
  }
  dashboard.month_income = OV_TRY(minus(0, income_lines));
  dashboard.month_net = OV_TRY(minus(dashboard.month_income, dashboard.month_expense));
  return {};
}

Status add_balances(Connection& connection, const Book& book, Dashboard& dashboard) {
  Amount payable_lines = 0;
  for (const AccountBalance& balance : OV_TRY(account_balances(connection, book.id, std::nullopt))) {
    if (balance.subtype == AccountSubtype::Cash || balance.subtype == AccountSubtype::Bank) {
      if (balance.currency == book.base_currency) {
        dashboard.cash_total = OV_TRY(plus(dashboard.cash_total, balance.amount));
        continue;
      }
      auto found = std::find_if(dashboard.foreign.begin(), dashboard.foreign.end(),
                                [&](const ForeignCash& cash) { return cash.currency == balance.currency; });
      if (found == dashboard.foreign.end()) {
        dashboard.foreign.push_back(ForeignCash{.currency = balance.currency, .amount = 0});
        found = dashboard.foreign.end() - 1;
      }
      found->amount = OV_TRY(plus(found->amount, balance.foreign_amount));
    } else if (balance.subtype == AccountSubtype::Receivable) {
      dashboard.receivable_total = OV_TRY(plus(dashboard.receivable_total, balance.amount));
    } else if (balance.subtype == AccountSubtype::Payable) {
      payable_lines = OV_TRY(plus(payable_lines, balance.amount));
    }
  }
  std::erase_if(dashboard.foreign, [](const ForeignCash& cash) { return cash.amount == 0; });
  dashboard.payable_total = OV_TRY(minus(0, payable_lines));
  return {};
}

Result<std::vector<TransactionRow>> recent_entries(Connection& connection, std::int64_t book_id) {
  std::vector<TransactionRow> rows =
      OV_TRY(query_transactions(connection, book_id, true, TransactionFilter{}, kDashboardRecentEntries, 0));
  for (TransactionRow& row :
       OV_TRY(query_transactions(connection, book_id, false, TransactionFilter{}, kDashboardRecentEntries, 0))) {
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TransactionRow& a, const TransactionRow& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.id > b.id;
  });
  if (rows.size() > static_cast<std::size_t>(kDashboardRecentEntries)) rows.resize(kDashboardRecentEntries);
  return rows;
}

// The three figures of a book's row on the all-books page, the same sums the
// dashboard makes of them: the month's income and expense, and the cash of
// the CASH and BANK accounts kept in the base currency, added in the book's
// account order, each account's sum read from its own slice of the ledger
// index rather than from every line of the book.
Result<BookOverview> book_overview(Connection& connection, const Book& book, Date today) {
  Dashboard figures;
  figures.month_start = OV_TRY(add_months(today, 0, 1));
  figures.month_end = OV_TRY(add_months(today, 0, kLastDay));
  OV_TRY(add_month_totals(connection, book, figures));
  Statement cash = OV_TRY(connection.prepare_cached(
      "SELECT (SELECT COALESCE(SUM(l.amount), 0) FROM entry_lines l\n"
      " WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id)\n"
      "FROM accounts a WHERE a.book_id = ?1 AND a.subtype IN ('CASH', 'BANK') AND a.currency = ?2\n"
      "ORDER BY a.type, a.sort_order, a.name"));
  cash.bind_int64(1, book.id).bind_text(2, book.base_currency);
  Amount cash_total = 0;
  while (OV_TRY(cash.step())) cash_total = OV_TRY(plus(cash_total, OV_TRY(cash.column_int64(0))));
  return BookOverview{.id = book.id,
                      .name = book.name,
                      .currency = book.base_currency,
                      .cash_total = cash_total,
                      .month_income = figures.month_income,
                      .month_expense = figures.month_expense};
}

Status add_to_totals(std::vector<BookOverview>& totals, const BookOverview& book) {
  for (BookOverview& total : totals) {
    if (total.currency != book.currency) continue;
    total.cash_total = OV_TRY(plus(total.cash_total, book.cash_total));
    total.month_income = OV_TRY(plus(total.month_income, book.month_income));
    total.month_expense = OV_TRY(plus(total.month_expense, book.month_expense));
    return {};
  }
  BookOverview total = book;
  total.id = 0;
  total.name.clear();
  totals.push_back(std::move(total));
  return {};
}

}  // namespace

Result<std::vector<CalendarItem>> upcoming_calendar_items(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Date until = OV_TRY(add_days(today, kUpcomingDays));
  return OV_TRY(build_calendar_items(connection, book, today, until)).items;
}

Result<Dashboard> build_dashboard(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  Dashboard dashboard;
  dashboard.currency = book.base_currency;
  dashboard.month_start = OV_TRY(add_months(today, 0, 1));
  dashboard.month_end = OV_TRY(add_months(today, 0, kLastDay));

  OV_TRY(add_month_totals(connection, book, dashboard));
  OV_TRY(add_balances(connection, book, dashboard));
  for (const Account& account : OV_TRY(query_accounts(connection, book.id))) {
    if (account.subtype == AccountSubtype::CreditCard && !account.archived_at) dashboard.has_card = true;
  }
  dashboard.recent = OV_TRY(recent_entries(connection, book.id));
  dashboard.upcoming = OV_TRY(upcoming_calendar_items(connection, book.id, today));
  dashboard.budget = OV_TRY(summarize_month_budget(connection, book.id, today));
  return dashboard;
}

Result<AllBooksSummary> build_all_books_summary(Connection& connection, Date today) {
  AllBooksSummary summary;
  for (const Book& book : OV_TRY(list_books(connection))) {
    if (book.is_sample || book.archived) continue;
    BookOverview row = OV_TRY(book_overview(connection, book, today));
    OV_TRY(add_to_totals(summary.totals, row));
    summary.books.push_back(std::move(row));
  }
  return summary;
}

}  // namespace ov
