// Reading a database file while a connection of the process has it open
// leaves the connection's POSIX locks in place, whichever way the program
// reads it: otherwise another process finds the file unlocked, folds the
// write-ahead log in and deletes it under the connection. The list of files
// open on a connection names the database, its companions and links to it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "backup_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/connection_files.h"
#include "storage/file_prefetch.h"
#include "storage/sqlite_file.h"
#include "support/posix_locks.h"

namespace ov {
namespace {

using namespace ov::testing;

class ConnectionLocks : public ::testing::Test {
 protected:
  BackupFixture fx;
  fs::path db = database_file_path(fx.data);
  fs::path wal = database_companion(db, "-wal");
  fs::path shm = database_companion(db, "-shm");

  bool locks_held() const { return posix_locks_held(db) > 0 && posix_locks_held(shm) > 0; }
  static std::uint64_t bytes_read(const SqliteFile& file) {
    std::vector<std::byte> block(4096);
    std::uint64_t n = 0;
    EXPECT_TRUE(file.read(block, [&](std::span<const std::byte> piece) {
      n += piece.size();
      return true;
    }));
    return n;
  }
};

TEST_F(ConnectionLocks, EveryReadOfAnOpenDatabaseKeepsTheConnectionsLocks) {
  ASSERT_TRUE(locks_held());
  ASSERT_GT(fs::file_size(wal), 0u);  // the connection's latest writes are still in its log
  const std::pair<std::string_view, std::function<void()>> cases[] = {
      {"the start-up read-ahead",
       [&] {
         FilePrefetch prefetch(db);
         prefetch.wait();
         EXPECT_EQ(prefetch.bytes_read(), fs::file_size(db));
       }},
      {"a file opened through SQLite",
       [&] {
         auto file = SqliteFile::open(db);
         ASSERT_TRUE(file.has_value());
         EXPECT_EQ(bytes_read(*file), fs::file_size(db));
       }},
      {"the connection's own database, log and shared memory",
       [&] {
         EXPECT_EQ(bytes_read(SqliteFile::database_of(fx.connection())), fs::file_size(db));
         auto log = SqliteFile::log_of(fx.connection());
         ASSERT_TRUE(log.has_value());
         EXPECT_EQ(bytes_read(*log), fs::file_size(wal));
         std::uint64_t mapped = 0;
         EXPECT_TRUE(read_shared_memory(fx.connection(), [&](std::span<const std::byte> piece) {
           mapped += piece.size();
           return true;
         }));
         EXPECT_EQ(mapped, fs::file_size(shm));
       }},
      {"the backup reader on the database and its companions",
       [&] {
         for (const fs::path& path : {db, wal, shm})
           EXPECT_EQ(read_backup_manifest(path).error(), AppError::integrity("backup_corrupt")) << path;
       }},
      {"the backup reader on a link to the database",
       [&] {
         const fs::path link = fx.dir / "defter.ovyedek";
         fs::create_hard_link(db, link);
         EXPECT_EQ(read_backup_manifest(link).error(), AppError::integrity("backup_corrupt"));
       }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    run();
    EXPECT_TRUE(locks_held());
  }
}

// What the cases above guard against, and proof that the check sees it.
TEST_F(ConnectionLocks, ClosingADescriptorOfOurOwnDropsThem) {
  ASSERT_GT(posix_locks_held(db), 0);
  { std::ifstream own(db, std::ios::binary); }
  EXPECT_EQ(posix_locks_held(db), 0);
}

TEST(ConnectionFiles, NameTheOpenDatabaseItsCompanionsAndLinksWhileItIsOpen) {
  TempDir dir;
  const fs::path db = dir / "defter.db";
  std::optional<Connection> connection = open_migrated(db);
  fs::create_hard_link(db, dir / "bag.db");
  fs::create_symlink(db, dir / "kisayol.db");
  std::ofstream(dir / "baska.db") << "başka";
  const std::pair<std::string_view, bool> cases[] = {
      {"defter.db", true},  {"defter.db-wal", true}, {"defter.db-shm", true}, {"bag.db", true},
      {"kisayol.db", true}, {"baska.db", false},     {"yok.db", false},
  };
  for (const auto& [name, open] : cases) EXPECT_EQ(opened_by_a_connection(dir / name), open) << name;
  ASSERT_TRUE(checkpoint_wal(std::move(*connection)).has_value());
  connection.reset();
  for (const auto& [name, open] : cases) EXPECT_FALSE(opened_by_a_connection(dir / name)) << name;
}

}  // namespace
}  // namespace ov
