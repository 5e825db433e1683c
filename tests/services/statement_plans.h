// Records every statement a connection runs and reads back its query plan, so
// a test can hold that a whole operation reaches the book's growing tables
// only through their indexes.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db.h"
#include "storage/statement.h"

namespace ov::testing {

// The tables whose rows grow with the book's history; a plan may scan the
// others (books, accounts, currencies...) since they stay small.
inline const std::set<std::string, std::less<>>& growing_tables() {
  static const std::set<std::string, std::less<>> tables = {
      "entries",        "entry_lines",       "entry_revisions",       "audit_log",
      "debts",          "loan_installments", "loan_payments",         "card_installments",
      "card_cycles",    "recurring_occurrences", "budget_months",     "activity_outputs",
      "import_batches", "import_batch_entries", "interbook_transfers"};
  return tables;
}

// Installs a statement trace on the connection while alive; `texts()` holds
// each distinct statement text that began running, in first-run order.
class StatementRecorder {
 public:
  explicit StatementRecorder(Connection& connection) : handle_(connection.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementRecorder::on_statement, this);
  }
  ~StatementRecorder() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  StatementRecorder(const StatementRecorder&) = delete;
  StatementRecorder& operator=(const StatementRecorder&) = delete;

  const std::vector<std::string>& texts() const { return texts_; }

 private:
  static int on_statement(unsigned, void* self, void* statement, void*) {
    auto* recorder = static_cast<StatementRecorder*>(self);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql != nullptr && recorder->seen_.insert(sql).second) recorder->texts_.emplace_back(sql);
    return 0;
  }

  sqlite3* handle_;
  std::set<std::string> seen_;
  std::vector<std::string> texts_;
};

// The detail lines of the statement's query plan.
inline std::vector<std::string> plan_details(Connection& connection, const std::string& sql) {
  std::vector<std::string> details;
  auto statement = connection.prepare("EXPLAIN QUERY PLAN " + sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return details;
  while (statement->step().value_or(false)) details.push_back(statement->column_text(3).value_or("?"));
  return details;
}

// Table names by the name a plan shows for them: each table itself and each
// alias given after FROM or JOIN.
inline std::map<std::string, std::string, std::less<>> tables_by_plan_name(std::string_view sql) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : sql) {
    if (std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  static const std::set<std::string, std::less<>> not_alias = {
      "on", "where", "join", "left", "inner", "cross", "natural", "group", "order", "limit", "using",
      "indexed", "not", "set", "values", "select", "union", "having", "window", "returning", "and"};
  std::map<std::string, std::string, std::less<>> names;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] != "from" && words[i] != "join" && words[i] != "into" && words[i] != "update") continue;
    const std::string& table = words[i + 1];
    names.emplace(table, table);
    std::size_t next = i + 2;
    if (next < words.size() && words[next] == "as") ++next;
    if (next < words.size() && !not_alias.contains(words[next])) names.emplace(words[next], table);
  }
  return names;
}

// The plan lines that read a growing table whole ("SCAN entries", "SCAN l
// USING COVERING INDEX ..."), each with its statement; empty when none does.
// A statement that says NOT INDEXED reads its table whole by its caller's
// choice, made for the rows at hand, and is left to the caller's own tests.
inline std::vector<std::string> growing_table_scans(Connection& connection, const std::vector<std::string>& texts) {
  std::vector<std::string> found;
  for (const std::string& sql : texts) {
    if (sql.find(" NOT INDEXED") != std::string::npos) continue;
    const auto names = tables_by_plan_name(sql);
    for (const std::string& detail : plan_details(connection, sql)) {
      if (!detail.starts_with("SCAN ")) continue;
      const std::string rest = detail.substr(5);
      const std::string target = rest.substr(0, rest.find(' '));
      const auto named = names.find(target);
      const std::string table = named == names.end() ? target : named->second;
      if (growing_tables().contains(table)) found.push_back(detail + "\n    in: " + sql);
    }
  }
  return found;
}

// Whether some statement among `texts` that mentions `fragment` has a plan
// line starting with `detail`.
inline bool some_plan_shows(Connection& connection, const std::vector<std::string>& texts,
                            std::string_view fragment, std::string_view detail) {
  for (const std::string& sql : texts) {
    if (sql.find(fragment) == std::string::npos) continue;
    for (const std::string& d : plan_details(connection, sql))
      if (d.starts_with(detail)) return true;
  }
  return false;
}

}  // namespace ov::testing
