// The quick and full integrity checks over every book of a database, and the
// error that names what they found.
#include "storage/integrity.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "storage/quick_check_spread.h"

namespace ov {
namespace {

// First row of a structural check pragma; "ok" alone means sound.
Result<bool> structure_ok(Connection& connection, std::string_view pragma) {
  Statement statement = OV_TRY(connection.prepare(pragma));
  OV_TRY(statement.step_row());
  return OV_TRY(statement.column_text(0)) == "ok";
}

Result<bool> any_row(Connection& connection, std::string_view sql) {
  Statement statement = OV_TRY(connection.prepare(sql));
  return statement.step();
}

struct CountCheck {
  std::string_view code;
  std::string_view sql;
};

// Checks 3 to 10 of the full check, in their order; a count above zero is the problem.
constexpr std::array<CountCheck, 8> kCountChecks = {{
    {"unbalanced_entries",
     "SELECT COUNT(*) FROM (SELECT e.id FROM entries e LEFT JOIN entry_lines l ON l.entry_id = e.id"
     " WHERE e.status IN ('POSTED', 'VOID') GROUP BY e.id"
     " HAVING COALESCE(SUM(l.amount), 0) <> 0 OR COUNT(l.id) < 2)"},
    {"leftover_drafts", "SELECT COUNT(*) FROM entries WHERE status = 'DRAFT'"},
    {"cross_book_or_currency_lines",
     "SELECT COUNT(*) FROM entry_lines l JOIN accounts a ON a.id = l.account_id JOIN entries e ON e.id = l.entry_id"
     " WHERE l.currency <> a.currency OR l.book_id <> a.book_id OR l.book_id <> e.book_id"},
    {"entry_kind_violations",
     "SELECT COUNT(*) FROM entry_lines l JOIN entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id"
     " WHERE NOT EXISTS (SELECT 1 FROM entry_kind_rules r WHERE r.kind = e.kind AND r.subtype = a.subtype)"},
    // Joining both entries leaves out a link whose entry is missing; the foreign key check names that one.
    {"interbook_mismatch",
     "SELECT COUNT(*) FROM interbook_transfers t"
     " JOIN entries o ON o.id = t.out_entry_id JOIN entries i ON i.id = t.in_entry_id"
     " WHERE (SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE entry_id = o.id AND amount > 0)"
     " <> (SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE entry_id = i.id AND amount > 0)"
     " OR o.status <> i.status"},
    {"non_integer_columns",
     "SELECT COUNT(*) FROM sqlite_master m, pragma_table_info(m.name) c"
     " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' AND upper(c.type) NOT IN ('INTEGER', 'TEXT')"},
    {"missing_revision_history",
     "SELECT COUNT(*) FROM entries e WHERE e.revision > 1"
     " AND (SELECT COUNT(*) FROM entry_revisions r WHERE r.entry_id = e.id) <> e.revision - 1"},
    {"line_mirror_mismatch",
     "SELECT COUNT(*) FROM entry_lines l JOIN entries e ON e.id = l.entry_id"
     " WHERE l.entry_date <> e.date OR l.posted <> (e.status = 'POSTED')"},
}};

// The full check in its order: the structure, the foreign keys, then the counts.
constexpr std::size_t kFullCheckCount = 2 + kCountChecks.size();
constexpr int kSideConnections = 2;

std::string_view full_check_code(std::size_t i) {
  if (i == 0) return "sqlite_integrity_check_failed";
  if (i == 1) return "foreign_key_violations";
  return kCountChecks[i - 2].code;
}

// True when check `i` finds a problem.
Result<bool> run_full_check(Connection& connection, std::size_t i) {
  if (i == 0) return !OV_TRY(structure_ok(connection, "PRAGMA integrity_check"));
  if (i == 1) return any_row(connection, "PRAGMA foreign_key_check");
  return OV_TRY(connection.query_int64(kCountChecks[i - 2].sql)) > 0;
}

}  // namespace

Result<ProblemList> quick_check(Connection& connection) { return quick_check(connection, [] { return false; }); }

Result<ProblemList> quick_check(Connection& connection, const std::function<bool()>& known_sound) {
  ProblemList problems;
  if (!known_sound() && !OV_TRY(structure_ok(connection, "PRAGMA quick_check(1)")))
    problems.emplace_back("sqlite_integrity_check_failed");
  if (OV_TRY(connection.query_int64("SELECT EXISTS (SELECT 1 FROM entries WHERE status = 'DRAFT')")) > 0) {
    problems.emplace_back("leftover_drafts");
  }
  return problems;
}

Result<ProblemList> collect_integrity_problems(Connection& connection) {
  ProblemList problems;
  for (std::size_t i = 0; i < kFullCheckCount; ++i) {
    if (OV_TRY(run_full_check(connection, i))) problems.emplace_back(full_check_code(i));
  }
  return problems;
}

Result<ProblemList> collect_integrity_problems(Connection& connection, const std::filesystem::path& file) {
  // The structural check alone takes about as long as all the others together.
  std::array<std::optional<Result<bool>>, kFullCheckCount> found;
  std::atomic<std::size_t> next{1};
  // What a helper did not finish (it could not open the file, or ran out of
  // memory) is checked below on this thread.
  auto side = [&]() noexcept {
    try {
      auto own = open_database(file);
      if (!own) return;
      for (std::size_t i; (i = next.fetch_add(1)) < kFullCheckCount;) found[i] = run_full_check(*own, i);
    } catch (...) {
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (int t = 0; t < kSideConnections; ++t) helpers.emplace_back(side);
    } catch (...) {
      // Fewer helpers, or none: this thread takes up what is left.
    }
    // The structural check is spread in turn over connections that only
    // read; only their "ok" is taken, anything else is asked of the pragma.
    const unsigned connections = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    if (connections > 1 && integrity_structure_ok_spread(file, connections)) {
      found[0] = false;
    } else {
      found[0] = run_full_check(connection, 0);
    }
  }
  ProblemList problems;
  for (std::size_t i = 0; i < kFullCheckCount; ++i) {
    if (!found[i]) found[i] = run_full_check(connection, i);
    if (OV_TRY(std::move(*found[i]))) problems.emplace_back(full_check_code(i));
  }
  return problems;
}

Status check_database(ProblemList problems) {
  if (problems.empty()) return {};
  std::string joined;
  for (const std::string& code : problems) {
    if (!joined.empty()) joined += ',';
    joined += code;
  }
  return fail(with_param(AppError::integrity("database_integrity_failed"), "problems", joined));
}

Status quick_check_database(Connection& connection) { return check_database(OV_TRY(quick_check(connection))); }

Status quick_check_database(Connection& connection, const std::function<bool()>& known_sound) {
  return check_database(OV_TRY(quick_check(connection, known_sound)));
}

Status full_check_database(Connection& connection) {
  return check_database(OV_TRY(collect_integrity_problems(connection)));
}

}  // namespace ov
