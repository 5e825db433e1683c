// Manual backup, the pickers through the dialog test hook, and restore with
// its checks, reopen and lock re-arm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_harness.h"
#include "storage/data_dir.h"
#include "support/scoped_env.h"
#include "support_storage/fixture_book.h"
#include "support_storage/sqlite_memory_faults.h"

namespace ov {
namespace {

using testing::CommandHarness;
using testing::query_int;

class BackupCommands : public ::testing::Test {
 protected:
  BackupCommands() {
    book = testing::create_fixture_book(h.db());
    ::setenv("ORVANTA_DENEME_SECIM", (hook / "pick.txt").c_str(), 1);
  }
  ~BackupCommands() override { ::unsetenv("ORVANTA_DENEME_SECIM"); }
  void pick(const std::string& text) { std::ofstream(hook / "pick.txt") << text; }
  std::string newest_backup() {
    auto v = json::parse(h.call("get_backup_status", "{}").json).value();
    return (std::filesystem::path(v.find("location")->as_string()) / v.find("lastBackupFile")->as_string()).string();
  }

  CommandHarness h;
  testing::TempDir hook;
  testing::FixtureBook book;
};

TEST_F(BackupCommands, BackupPickAndRestoreBringTheBackupBack) {
  testing::post_test_expense(h.db(), book, "2025-03-01", 1500);
  auto status = h.call("backup_now", R"({"today":"2025-03-02"})");
  ASSERT_TRUE(status.ok) << status.json;
  EXPECT_EQ(json::parse(status.json)->find("backupCount")->as_int(), 1);
  std::string file = newest_backup();

  testing::post_test_expense(h.db(), book, "2025-03-03", 999);  // made after the backup
  EXPECT_EQ(h.call("restore_backup", R"({"path":")" + file + R"("})").code(), "file_not_selected");

  pick(file + "\n");
  auto picked = h.call("pick_backup_file", R"({"title":"Yedek seç","filterName":"Orvanta yedeği"})");
  ASSERT_TRUE(picked.ok) << picked.json;
  auto p = json::parse(picked.json).value();
  EXPECT_EQ(p.find("path")->as_string(), file);
  EXPECT_EQ(p.find("manifest")->find("entryCount")->as_int(), 1);

  auto restored = h.call("restore_backup", R"({"path":")" + file + R"("})");
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_TRUE(json::parse(restored.json)->find("setupComplete")->as_bool());
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries"), 1);
}

TEST_F(BackupCommands, RestoredLockPasswordLocksTheApplication) {
  ASSERT_TRUE(h.call("enable_app_lock", R"({"password":"gizli-parola"})").ok);
  ASSERT_TRUE(h.call("backup_now", R"({"today":"2025-03-02"})").ok);
  std::string file = newest_backup();
  ASSERT_TRUE(h.call("disable_app_lock", R"({"password":"gizli-parola"})").ok);
  pick(file);
  ASSERT_TRUE(h.call("pick_backup_file", R"({"title":"t","filterName":"f"})").ok);
  EXPECT_EQ(h.call("restore_backup", R"({"path":")" + file + R"("})").code(), "app_locked");
  EXPECT_TRUE(h.state().locked.load());
  ASSERT_TRUE(h.call("unlock_app", R"({"password":"gizli-parola"})").ok);
  EXPECT_TRUE(h.call("get_workspace", "{}").ok);
}

TEST_F(BackupCommands, CancelledPickersAnswerNullAndADamagedFileStaysPicked) {
  pick("   \n");
  EXPECT_EQ(h.call("pick_backup_file", R"({"title":"t","filterName":"f"})").json, "null");
  EXPECT_EQ(h.call("pick_backup_folder", R"({"title":"t"})").json, "null");
  pick(hook.path().string());
  EXPECT_EQ(h.call("pick_backup_folder", R"({"title":"t"})").json, "\"" + hook.path().string() + "\"");

  auto damaged = hook / "bozuk.ovyedek";
  std::ofstream(damaged) << "not a zip";
  pick(damaged.string());
  auto r = h.call("pick_backup_file", R"({"title":"t","filterName":"f"})");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.code().empty());
  // Registered all the same: restore gets past the registry and fails at verification.
  auto again = h.call("restore_backup", R"({"path":")" + damaged.string() + R"("})");
  EXPECT_EQ(again.code(), r.code());
  EXPECT_TRUE(h.call("get_workspace", "{}").ok);  // the database stayed open
}

// A fault as the restored database is opened (memory ran out) says nothing
// of the file, and the backup is in place by then. A short one is ridden out
// by the restore itself; a longer one is answered as a restored database not
// yet open, and the next command opens it.
TEST(RestoreFaults, AFaultInTheReopenLeavesTheRestoredBackupToBeOpened) {
  testing::SqliteMemoryFaults memory;  // before any connection opens
  struct Case {
    const char* name;
    std::int64_t failed_allocations;  // from the opening of the restored file on
    const char* restore_code;         // "" for the restored workspace
  };
  const Case cases[] = {
      {"a short burst", 1, ""},
      {"memory out until the restore has answered", testing::SqliteMemoryFaults::kUntilStopped,
       "restored_database_not_opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir hook;
    testing::ScopedEnv picks("ORVANTA_DENEME_SECIM", (hook / "pick.txt").c_str());
    CommandHarness h;
    const auto book = testing::create_fixture_book(h.db());
    testing::post_test_expense(h.db(), book, "2025-03-01", 1500);
    auto status = json::parse(h.call("backup_now", R"({"today":"2025-03-02"})").json).value();
    const std::string file =
        (std::filesystem::path(status.find("location")->as_string()) / status.find("lastBackupFile")->as_string())
            .string();
    testing::post_test_expense(h.db(), book, "2025-03-03", 999);  // made after the backup
    std::ofstream(hook / "pick.txt") << file;
    ASSERT_TRUE(h.call("pick_backup_file", R"({"title":"t","filterName":"f"})").ok);

    const auto restored_file = database_file_path(h.state().data_dir);
    memory.fail_after_opening(restored_file, c.failed_allocations);
    const auto restored = h.call("restore_backup", R"({"path":")" + file + R"("})");
    memory.stop();
    EXPECT_EQ(restored.code(), c.restore_code) << restored.json;
    {
      Connection fresh = open_database(restored_file).value();  // as a fresh process reads it
      EXPECT_EQ(query_int(fresh, "SELECT COUNT(*) FROM entries"), 1);
    }
    auto workspace = h.call("get_workspace", "{}");
    ASSERT_TRUE(workspace.ok) << workspace.json;
    EXPECT_TRUE(json::parse(workspace.json)->find("setupComplete")->as_bool());
    EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries"), 1);
  }
}

}  // namespace
}  // namespace ov
