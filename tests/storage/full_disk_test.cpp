// Backup, verification and restore when the files they write cannot grow (a
// full disk): each fails with its own code, the database stays as it was,
// and no temporary file of theirs stays behind.
#include <gtest/gtest.h>

#include <string>

#include "backup_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/restore.h"
#include "support/size_limited_child.h"

namespace ov {
namespace {

using namespace ov::testing;

template <class T>
std::string outcome(const Result<T>& done) {
  return done ? "ok" : done.error().code;
}

class FullDiskTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  CreatedBackup backup;
  std::uint64_t database_bytes = 0;

  void SetUp() override {
    auto created = create_backup(fx.connection(), fx.dir / "yedekler", "manual", "0.1.0", fx.clock);
    ASSERT_TRUE(created.has_value());
    backup = *created;
    database_bytes = backup.manifest.database_bytes;
    ASSERT_GT(database_bytes, 16'384u);
  }
};

TEST_F(FullDiskTest, AFailedBackupLeavesNothingInItsFolder) {
  // No byte at all, one page, half the copy: the snapshot's copy fails at
  // each point, with its rollback journal beside it.
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{4096}, database_bytes / 2}) {
    SCOPED_TRACE(limit);
    const fs::path folder = fx.dir / ("dolu-" + std::to_string(limit));
    const fs::path database = database_file_path(fx.data);
    const std::string code = in_child_with_file_limit(limit, [&] {
      auto c = open_database(database);
      if (!c) return c.error().code;
      return outcome(create_backup(*c, folder, "manual", "0.1.0", fx.clock));
    });
    // SQLite answers a full disk with disk_full, a write past the file-size
    // limit as an I/O error (database_error); the archive's own writes with backup_failed.
    EXPECT_TRUE(code == "disk_full" || code == "database_error" || code == "backup_failed") << code;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{});
  }
}

TEST_F(FullDiskTest, VerifyingAndRestoringFailWithTheirOwnCodesAndLeaveTheDatabaseAsItWas) {
  post_test_expense(fx.connection(), fx.home, "2026-02-20", 333);
  const auto current = table_digests(fx.connection());
  const fs::path database = database_file_path(fx.data);
  struct Case {
    const char* name;
    std::function<std::string()> run;  // in the child
    std::string_view code;
  };
  const Case cases[] = {
      // The picker's check: its copy cannot be written.
      {"verify", [&] { return outcome(verify_backup_file(fx.data, backup.path, fx.clock)); }, "backup_not_readable"},
      // The backup is sound; the incoming copy is what cannot be written.
      {"restore", [&] { return outcome(restore_database(fx.data, backup.path, "0.1.0", fx.clock)); },
       "restore_failed"},
      {"restore through the open connection",
       [&] {
         auto live = open_database(database);
         if (!live) return live.error().code;
         return outcome(prepare_restore(fx.data, backup.path, "0.1.0", &*live, fx.clock));
       },
       "restore_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(in_child_with_file_limit(database_bytes / 2, c.run), c.code);
    EXPECT_EQ(table_digests(fx.connection()), current);
    for (const std::string& name : names_in(database.parent_path()))
      EXPECT_TRUE(name.starts_with("orvanta.db") && !name.ends_with(".incoming")) << name;
    EXPECT_EQ(names_in(pre_restore_backup_folder(fx.data)), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ov
