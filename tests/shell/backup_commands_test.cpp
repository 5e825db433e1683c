// Manual backup, the pickers through the dialog test hook, and restore with
// its checks, reopen and lock re-arm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_harness.h"
#include "support_storage/fixture_book.h"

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

}  // namespace
}  // namespace ov
