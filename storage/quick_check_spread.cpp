// Read-only connections that share the quick check's structural part.
#include "storage/quick_check_spread.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov {
namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opened for writing but refusing every write: SQLite leaves the CHECK
// constraints out of the schema of a file opened read-only, and the check
// would then pass over them.
Handle open_query_only(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Handle handle(db);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(db, 5000);
  if (sqlite3_exec(db, "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
    return nullptr;
  return handle;
}

// Whether the first row of `sql` is exactly "ok".
bool first_row_ok(sqlite3* db, const std::string& sql, const std::string* bind = nullptr) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) return false;
  Stmt stmt(raw);
  if (bind && sqlite3_bind_text(raw, 1, bind->c_str(), static_cast<int>(bind->size()), SQLITE_TRANSIENT) != SQLITE_OK)
    return false;
  if (sqlite3_step(raw) != SQLITE_ROW) return false;
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return text && std::string_view(reinterpret_cast<const char*>(text)) == "ok";
}

enum class SpreadCheck { Quick, Integrity };

struct Table {
  std::string name;
  std::int64_t weight = 0;  // its largest rowid, to start with the biggest
};

// The tables the check takes one by one, largest first: for the quick check
// those whose definition holds a CHECK constraint, for the integrity check
// every table (its indexes are compared with its rows).
bool tables_to_check(sqlite3* db, SpreadCheck check, std::vector<Table>& out) {
  sqlite3_stmt* raw = nullptr;
  const char* sql =
      check == SpreadCheck::Quick
          ? "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql LIKE '%CHECK%'"
          : "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'";
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return false;
  Stmt stmt(raw);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), 0});
  if (rc != SQLITE_DONE) return false;
  for (Table& t : out) {
    std::string quoted = "\"";
    for (char c : t.name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    sqlite3_stmt* max = nullptr;
    // A table without rowid has no such column; it keeps the weight 0.
    if (sqlite3_prepare_v2(db, ("SELECT max(rowid) FROM " + quoted).c_str(), -1, &max, nullptr) == SQLITE_OK) {
      Stmt m(max);
      if (sqlite3_step(max) == SQLITE_ROW) t.weight = sqlite3_column_int64(max, 0);
    }
  }
  // Ties go by name, so every start splits the tables the same way.
  std::sort(out.begin(), out.end(),
            [](const Table& a, const Table& b) { return a.weight != b.weight ? a.weight > b.weight : a.name < b.name; });
  return true;
}

bool spread_check(const std::filesystem::path& database, unsigned connections, SpreadCheck check) {
  connections = std::max(connections, 2u);
  std::vector<Handle> handles;
  for (unsigned i = 0; i < connections; ++i) {
    Handle h = open_query_only(database);
    if (!h) return false;
    // Every part reads the same state of the file.
    if (sqlite3_exec(h.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    handles.push_back(std::move(h));
  }
  std::vector<Table> tables;
  if (!tables_to_check(handles[1].get(), check, tables)) return false;
  const std::string by_table_sql = check == SpreadCheck::Quick ? "SELECT * FROM pragma_quick_check(?1)"
                                                               : "SELECT * FROM pragma_integrity_check(?1)";

  std::atomic<bool> sound{true};
  std::atomic<std::size_t> next{0};
  // A part that throws (out of memory) has not found the file sound.
  auto whole_file = [&]() noexcept {
    try {
      sqlite3* db = handles[0].get();
      if (sqlite3_exec(db, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
          !first_row_ok(db, "PRAGMA quick_check(1)"))
        sound.store(false);
    } catch (...) {
      sound.store(false);
    }
  };
  auto by_table = [&](sqlite3* db) noexcept {
    try {
      for (std::size_t i = next++; i < tables.size() && sound.load(); i = next++) {
        if (!first_row_ok(db, by_table_sql, &tables[i].name)) sound.store(false);
      }
    } catch (...) {
      sound.store(false);
    }
  };
  try {
    std::vector<std::jthread> threads;
    threads.emplace_back(whole_file);
    for (unsigned i = 2; i < connections; ++i) threads.emplace_back(by_table, handles[i].get());
    by_table(handles[1].get());
  } catch (...) {
    return false;  // no thread or no memory for one; those started so far have been joined
  }
  return sound.load();
}

// "Not known to be sound" is always a safe answer: the caller asks the single pragma.
bool structure_ok_spread(const std::filesystem::path& database, unsigned connections, SpreadCheck check) noexcept {
  try {
    return spread_check(database, connections, check);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool quick_structure_ok_spread(const std::filesystem::path& database, unsigned connections) {
  return structure_ok_spread(database, connections, SpreadCheck::Quick);
}

bool integrity_structure_ok_spread(const std::filesystem::path& database, unsigned connections) {
  return structure_ok_spread(database, connections, SpreadCheck::Integrity);
}

}  // namespace ov
