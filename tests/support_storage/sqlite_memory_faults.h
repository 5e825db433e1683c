// SQLite's own allocator failing on demand, for tests of what a fault inside
// SQLite leaves behind. SQLite is shut down and started again around the
// helper's life, so no connection may be open when it is made or dropped.
// Lookaside memory is off meanwhile: every allocation of SQLite's then comes
// here, and a failure lands where the test arms it.
#pragma once

#include <cstdint>
#include <filesystem>

namespace ov::testing {

class SqliteMemoryFaults {
 public:
  SqliteMemoryFaults();
  ~SqliteMemoryFaults();
  SqliteMemoryFaults(const SqliteMemoryFaults&) = delete;
  SqliteMemoryFaults& operator=(const SqliteMemoryFaults&) = delete;

  // Every allocation larger than `bytes` fails (0: none for its size).
  void fail_above(int bytes);
  // The next `count` allocations fail, whichever connection makes them.
  void fail_next(std::int64_t count);
  // Once a connection to `database` has been opened, the next `count`
  // allocations fail, as when memory runs out just as a file is opened.
  void fail_after_opening(const std::filesystem::path& database, std::int64_t count);
  // No more failures of any kind.
  void stop();

  static constexpr std::int64_t kUntilStopped = INT64_MAX;
};

}  // namespace ov::testing
