// SQLite's allocator behind a switch: sizes above a limit, a count of
// allocations, or a count armed by opening a given file.
#include "support_storage/sqlite_memory_faults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>

namespace ov::testing {
namespace {

sqlite3_mem_methods g_real{};
std::atomic<int> g_above{0};
std::atomic<std::int64_t> g_left{0};
std::mutex g_trigger_mutex;
std::string g_trigger;  // the database file whose opening arms g_trigger_count
std::int64_t g_trigger_count = 0;

bool take_one() {
  for (std::int64_t left = g_left.load(); left > 0;) {
    if (g_left.compare_exchange_weak(left, left == SqliteMemoryFaults::kUntilStopped ? left : left - 1)) return true;
  }
  return false;
}

bool fails(int n) {
  const int above = g_above.load();
  return (above > 0 && n > above) || take_one();
}

std::string canonical_text(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::weakly_canonical(p, ec);
  return (ec ? p : c).string();
}

// Runs for every connection SQLite opens, once the connection stands.
int on_open(sqlite3* db, char**, const sqlite3_api_routines*) {
  std::lock_guard lock(g_trigger_mutex);
  const char* name = sqlite3_db_filename(db, "main");
  if (g_trigger.empty() || name == nullptr || canonical_text(name) != g_trigger) return SQLITE_OK;
  g_trigger.clear();
  g_left.store(g_trigger_count);
  return SQLITE_OK;
}

}  // namespace

SqliteMemoryFaults::SqliteMemoryFaults() {
  EXPECT_EQ(sqlite3_shutdown(), SQLITE_OK);
  sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_real);
  sqlite3_mem_methods failing = g_real;
  failing.xMalloc = [](int n) { return fails(n) ? nullptr : g_real.xMalloc(n); };
  failing.xRealloc = [](void* p, int n) { return fails(n) ? nullptr : g_real.xRealloc(p, n); };
  EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &failing), SQLITE_OK);
  EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0), SQLITE_OK);
  EXPECT_EQ(sqlite3_initialize(), SQLITE_OK);
  EXPECT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open)), SQLITE_OK);
}

SqliteMemoryFaults::~SqliteMemoryFaults() {
  stop();
  sqlite3_shutdown();  // also forgets the automatic extension
  sqlite3_config(SQLITE_CONFIG_MALLOC, &g_real);
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 1200, 40);  // SQLite's own default
  sqlite3_initialize();
}

void SqliteMemoryFaults::fail_above(int bytes) { g_above.store(bytes); }

void SqliteMemoryFaults::fail_next(std::int64_t count) { g_left.store(count); }

void SqliteMemoryFaults::fail_after_opening(const std::filesystem::path& database, std::int64_t count) {
  std::lock_guard lock(g_trigger_mutex);
  g_trigger = canonical_text(database);
  g_trigger_count = count;
}

void SqliteMemoryFaults::stop() {
  {
    std::lock_guard lock(g_trigger_mutex);
    g_trigger.clear();
  }
  g_above.store(0);
  g_left.store(0);
}

}  // namespace ov::testing
