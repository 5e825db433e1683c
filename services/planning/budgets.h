// Month budgets: an overall spending limit and limits per expense category,
// each in force from its month until the next row of the same category, and
// the month's spending against every limit in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;

struct BudgetInput {
  std::optional<std::int64_t> category_id;  // none: the overall limit
  std::optional<std::string> amount;        // as typed; absent or blank removes the limit
  bool only_this_month = false;             // the next month keeps the limit it had
};

struct BudgetLine {
  std::optional<std::int64_t> category_id;  // none on the overall line
  std::string name;                         // empty on the overall line
  Amount limit = 0;
  Amount spent = 0;  // never below 0
  Amount remaining = 0;
  Amount over = 0;
  std::int64_t percent = 0;  // rounded down; may pass 100
  std::string limit_text;

  bool operator==(const BudgetLine&) const = default;
};

struct BudgetView {
  std::string currency;
  Date month_start;
  Date month_end;
  Amount total_spent = 0;  // not clamped: refunds may make it negative
  std::optional<BudgetLine> general;
  std::vector<BudgetLine> categories;  // over the limit first, then by percent, then by name

  bool operator==(const BudgetView&) const = default;
};

struct DashboardBudget {
  std::optional<BudgetLine> general;
  std::uint32_t category_count = 0;  // saturating
  std::uint32_t over_count = 0;      // category lines over their limit, saturating

  bool operator==(const DashboardBudget&) const = default;
};

// "2026-03" for any day of March 2026.
std::string month_text(Date date);

// Stores the limit for the month of `month` (any day of it) and answers that
// month's budget.
Result<BudgetView> save_budget_limit(Connection& connection, std::int64_t book_id, Date month,
                                     const BudgetInput& input);

Result<BudgetView> compute_month_budget(Connection& connection, std::int64_t book_id, Date month);

// None when no limit is in force in that month.
Result<std::optional<DashboardBudget>> summarize_month_budget(Connection& connection, std::int64_t book_id,
                                                              Date month);

}  // namespace ov
