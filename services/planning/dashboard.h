// A book's home page figures (ready cash, foreign cash, the month's income and
// expenses, the latest entries, what falls due in two weeks, the budget, the
// debts) and the summary of every active book added up per currency.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/planning/budgets.h"
#include "services/planning/calendar.h"
#include "storage/repo/reports.h"

namespace ov {

class Connection;

// Cash and bank money held in one currency other than the book's.
struct ForeignCash {
  std::string currency;
  Amount amount = 0;  // minor units of that currency

  bool operator==(const ForeignCash&) const = default;
};

struct Dashboard {
  std::string currency;
  Amount cash_total = 0;             // cash and bank in the base currency, all dates
  std::vector<ForeignCash> foreign;  // no zero sums; by first occurrence
  Amount month_income = 0;
  Amount month_expense = 0;
  Amount month_net = 0;
  Date month_start;
  Date month_end;
  bool has_card = false;               // a credit card that is not archived
  std::vector<TransactionRow> recent;  // the six newest income and expense entries
  Amount receivable_total = 0;
  Amount payable_total = 0;  // positive when the book owes
  std::vector<CalendarItem> upcoming;
  std::optional<DashboardBudget> budget;  // none without any limit in force

  bool operator==(const Dashboard&) const = default;
};

inline constexpr std::int64_t kDashboardRecentEntries = 6;
inline constexpr std::int64_t kUpcomingDays = 14;

struct BookOverview {
  std::int64_t id = 0;  // 0 on a per-currency total
  std::string name;     // empty on a per-currency total
  std::string currency;
  Amount cash_total = 0;
  Amount month_income = 0;
  Amount month_expense = 0;

  bool operator==(const BookOverview&) const = default;
};

struct AllBooksSummary {
  std::vector<BookOverview> books;   // the active real books, in list order
  std::vector<BookOverview> totals;  // one per base currency, by first occurrence

  bool operator==(const AllBooksSummary&) const = default;
};

// Reads only.
Result<Dashboard> build_dashboard(Connection& connection, std::int64_t book_id, Date today);

// Leaves out demo and archived books; any book's failure fails the whole summary.
Result<AllBooksSummary> build_all_books_summary(Connection& connection, Date today);

// Every calendar item up to two weeks ahead, overdue ones of any date included.
Result<std::vector<CalendarItem>> upcoming_calendar_items(Connection& connection, std::int64_t book_id, Date today);

}  // namespace ov
