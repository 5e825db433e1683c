// Query plans of the report aggregate statements: every read of the ledger's
// lines goes through one of the line indexes, never a scan of the table.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/db.h"
#include "storage/posted_month_sums.h"
#include "storage/repo/reports.h"
#include "storage/repo_ledger_helpers.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::date_of;

// The texts of the statements the connection holds prepared right now.
std::vector<std::string> prepared_texts(Connection& c) {
  std::vector<std::string> texts;
  for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s != nullptr; s = sqlite3_next_stmt(c.handle(), s)) {
    texts.emplace_back(sqlite3_sql(s));
  }
  return texts;
}

std::vector<std::string> plan_of(Connection& c, const std::string& sql) {
  std::vector<std::string> details;
  auto statement = c.prepare("EXPLAIN QUERY PLAN " + sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return details;
  while (statement->step().value_or(false)) details.push_back(statement->column_text(3).value_or("?"));
  return details;
}

// A line index must serve every read of entry_lines; the aggregates whose
// columns all sit in an index must not touch the table at all.
TEST(ReportPlanTest, LineReadsGoThroughTheLineIndexes) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  const testing::FixtureBook b = testing::create_fixture_book(c);
  testing::post_test_expense(c, b, "2026-01-05", 100);
  const TransactionFilter full{.from = date_of("2026-01-01"),
                               .to = date_of("2026-12-31"),
                               .category_id = b.expense.id,
                               .account_id = b.cash.id,
                               .text = "market"};
  const std::int64_t book = b.id;
  const std::int64_t cash = b.cash.id;
  struct Case {
    const char* name;
    const char* index_use;  // what the plan must show for the line read
    std::function<bool(Connection&)> run;
  };
  const std::vector<Case> cases = {
      {"account_balance_at", "SEARCH entry_lines USING COVERING INDEX lines_ledger",
       [&](Connection& k) { return account_balance_at(k, book, cash).has_value(); }},
      // Inside a transaction that writes, where the plain statement answers instead of the memo.
      {"account_balance_before", "SEARCH entry_lines USING COVERING INDEX lines_ledger",
       [&](Connection& k) {
         if (!k.exec("BEGIN IMMEDIATE").has_value()) return false;
         const bool read = account_balance_before(k, book, cash, date_of("2026-02-01")).has_value();
         return k.exec("ROLLBACK").has_value() && read;
       }},
      {"account_balance_excluding", "SEARCH entry_lines USING INDEX lines_ledger",
       [&](Connection& k) { return account_balance_excluding(k, book, cash, 1).has_value(); }},
      {"account_period_totals", "SEARCH entry_lines USING INDEX lines_ledger",
       [&](Connection& k) {
         return account_period_totals(k, book, cash, date_of("2026-01-01"), date_of("2026-02-01")).has_value();
       }},
      {"account_balances", "SEARCH entry_lines USING COVERING INDEX lines_ledger",
       [&](Connection& k) { return account_balances(k, book, date_of("2026-02-01")).has_value(); }},
      {"income_expense_totals", "SEARCH entry_lines USING COVERING INDEX lines_by_date",
       [&](Connection& k) {
         return income_expense_totals(k, book, date_of("2026-01-01"), date_of("2026-12-31")).has_value();
       }},
      {"category_totals", "SEARCH l USING INDEX lines_by_date",
       [&](Connection& k) { return category_totals(k, book, date_of("2026-01-01"), std::nullopt).has_value(); }},
      {"party_balances", "SEARCH l USING COVERING INDEX lines_by_party",
       [&](Connection& k) { return party_balances(k, book).has_value(); }},
      {"query_transactions", "SEARCH e USING INDEX entries_by_date",
       [&](Connection& k) { return query_transactions(k, book, false, full, 50, 0).has_value(); }},
      {"count_transactions", "SEARCH l USING INDEX lines_by_date",
       [&](Connection& k) { return count_transactions(k, book, true, {}).has_value(); }},
      // The entries a category filter keeps come from the category's own lines.
      {"count_transactions of a category", "SEARCH z USING INDEX lines_ledger",
       [&](Connection& k) {
         return count_transactions(k, book, false, {.category_id = b.expense.id, .account_id = cash}).has_value();
       }},
      {"list_income_expense_entries", "SEARCH l USING INDEX lines_by_date",
       [&](Connection& k) {
         return list_income_expense_entries(k, book, std::nullopt, date_of("2026-12-31"), 50, 0).has_value();
       }},
  };
  const std::set<std::string> line_aliases = {"entry_lines", "l", "x", "y", "z", "m", "c", "cl"};
  for (const Case& k : cases) {
    // A fresh connection holds exactly the statement of the operation.
    Connection fresh = std::move(open_database(db.path())).value();
    ASSERT_TRUE(k.run(fresh)) << k.name;
    const std::vector<std::string> texts = prepared_texts(fresh);
    ASSERT_EQ(texts.size(), 1u) << k.name;
    EXPECT_TRUE(fresh.is_cached(texts[0])) << k.name;
    const std::vector<std::string> plan = plan_of(fresh, texts[0]);
    std::string shown;
    for (const std::string& d : plan) shown += "\n  " + d;
    bool uses_index = false;
    for (const std::string& detail : plan) {
      if (detail.starts_with(k.index_use)) uses_index = true;
      if (!detail.starts_with("SCAN ")) continue;
      const std::string rest = detail.substr(5);
      const std::string target = rest.substr(0, rest.find(' '));
      EXPECT_FALSE(line_aliases.contains(target)) << k.name << " scans the lines:" << shown;
    }
    EXPECT_TRUE(uses_index) << k.name << " does not show '" << k.index_use << "':" << shown;
  }
}

// The memo of balances before a day reads each account's own slice of
// lines_ledger and nothing else: no table look-up, no sort.
TEST(ReportPlanTest, TheOpeningMemoReadsOnlyTheLedgerIndex) {
  testing::TestDatabase db;
  for (const std::string_view sql : {detail::kNextLineDateSql, detail::kLinesBetweenSql, detail::kDaysBetweenSql}) {
    const std::vector<std::string> plan = plan_of(db.connection(), std::string(sql));
    ASSERT_EQ(plan.size(), 1u) << sql;
    EXPECT_TRUE(plan[0].starts_with("SEARCH entry_lines USING COVERING INDEX lines_ledger (book_id=? AND posted=? AND "
                                    "account_id=?"))
        << plan[0];
  }
}

}  // namespace
}  // namespace ov
