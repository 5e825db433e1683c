// Tests of the data folder layout and of the cloud-sync path test.
#include "storage/data_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const char* const kLayout[] = {"data", "attachments", "backups/auto", "backups/pre-migration",
                               "backups/pre-restore", "logs"};

TEST(PrepareDataFolder, CreatesTheLayoutAndIsRepeatable) {
  TempDir dir;
  const fs::path root = dir / "fresh" / "Orvanta";  // missing parents too
  ASSERT_TRUE(prepare_data_folder(root).has_value());
  for (const char* sub : kLayout) EXPECT_TRUE(fs::is_directory(root / sub)) << sub;
  std::ofstream(root / "data" / "keep.txt") << "x";
  ASSERT_TRUE(prepare_data_folder(root).has_value());
  EXPECT_TRUE(fs::exists(root / "data" / "keep.txt"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(root)) ++entries;
  EXPECT_EQ(entries, 8u);  // six folders, backups itself, and the kept file
}

TEST(PrepareDataFolder, StopsAtTheFirstFolderThatCannotBeMade) {
  TempDir dir;
  const fs::path root = dir.path();
  std::ofstream(root / "backups") << "a plain file in the way";
  auto s = prepare_data_folder(root);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, ErrorKind::Environment);
  EXPECT_EQ(s.error().code, "data_dir_not_writable");
  EXPECT_EQ(s.error().params, (std::map<std::string, std::string>{{"path", (root / "backups/auto").string()}}));
  EXPECT_TRUE(fs::is_directory(root / "data"));
  EXPECT_TRUE(fs::is_directory(root / "attachments"));
  EXPECT_FALSE(fs::exists(root / "logs"));
}

TEST(PrepareDataFolder, ADataFolderThatIsAFileFailsOnItsFirstFolder) {
  TempDir dir;
  std::ofstream(dir / "root") << "x";
  auto s = prepare_data_folder(dir / "root");
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().params.at("path"), (dir / "root" / "data").string());
}

TEST(DataFolderPaths, JoinWithoutTouchingFiles) {
  const fs::path root = "/nowhere/Orvanta";
  EXPECT_EQ(default_backup_folder(root), fs::path("/nowhere/Orvanta/backups/auto"));
  EXPECT_EQ(pre_migration_backup_folder(root), fs::path("/nowhere/Orvanta/backups/pre-migration"));
  EXPECT_EQ(database_file_path(root), fs::path("/nowhere/Orvanta/data/orvanta.db"));
  EXPECT_FALSE(fs::exists(root));
}

TEST(LooksCloudSynced, MatchesWholeComponentsInAnyCase) {
  struct Case {
    const char* path;
    bool synced;
  };
  const Case cases[] = {
      {"/home/ayse/OneDrive - Firma/Orvanta", true},
      {"/home/ayse/Google Drive/Yedek", true},
      {"/home/ayse/GoogleDrive", true},
      {"/Users/ayse/iCloudDrive/x", true},
      {"/home/ayse/Yandex.Disk/Orvanta", true},
      {"/home/ayse/DROPBOX (Kişisel)", true},
      {"/mnt/c/Users/ayse/Documents/Orvanta", false},
      {"/home/ayse/Belgeler", false},
      {"/home/ayse/Google/Drive", false},     // a match across a separator does not count
      {"/home/ayse/yandex/disk", false},
      {"/home/ayse/one drive", false},
      {"/home/ayse/YANDEX.DIS\u212A", true},  // the Kelvin sign lower-cases to k
      {"/home/ayse/\u0130CLOUD", false},      // U+0130 lower-cases to i with a combining dot
      {"/home/ayse/\xFF" "dropbox", true},     // bytes that are not text do not hide a word
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_cloud_synced(c.path), c.synced) << c.path;
}

}  // namespace
}  // namespace ov
