// Tests of the data folder layout and of the cloud-sync path test.
#include "storage/data_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/lax_umask.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::LaxUmask;
using testing::mode_of;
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

TEST(PrepareDataFolder, CreatesEveryFolderPrivateWhateverTheUmask) {
  LaxUmask lax;
  TempDir dir;
  const fs::path root = dir / "yeni" / "Orvanta";
  ASSERT_TRUE(prepare_data_folder(root).has_value());
  EXPECT_EQ(mode_of(dir / "yeni"), 0700u);
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_EQ(mode_of(root / "backups"), 0700u);
  for (const char* sub : kLayout) EXPECT_EQ(mode_of(root / sub), 0700u) << sub;
}

// A folder left by an earlier version under umask 022: everything the
// application keeps there becomes the user's alone; what a link points to
// outside stays as it was.
TEST(PrepareDataFolder, TightensAnExistingDataFolderWithoutFollowingLinks) {
  LaxUmask lax;
  TempDir dir;
  const fs::path root = dir / "Orvanta";
  const fs::path outside = dir / "baska.txt";
  const char* const files[] = {"data/orvanta.db", "data/orvanta.db-wal", "backups/auto/Orvanta_2026-03-01_084510.ovyedek",
                               "logs/orvanta-2026-03-01.log", "webview/data/localstorage/x.sqlite3"};
  for (const char* file : files) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
    fs::permissions(root / file, fs::perms(0644));
  }
  std::ofstream(outside) << "x";
  fs::permissions(outside, fs::perms(0644));
  fs::create_symlink(outside, root / "data" / "dis-baglanti");
  fs::permissions(root, fs::perms(0755));

  ASSERT_TRUE(prepare_data_folder(root).has_value());
  EXPECT_EQ(mode_of(root), 0700u);
  for (const char* file : files) {
    EXPECT_EQ(mode_of(root / file), 0600u) << file;
    for (fs::path folder = fs::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
      EXPECT_EQ(mode_of(root / folder), 0700u) << folder;
  }
  EXPECT_EQ(mode_of(outside), 0644u);
}

// WebKit creates its folders and files under the web view's storage as it
// likes; each start takes their shared bits off again.
TEST(PrepareDataFolder, TightensWhatTheWebViewMadeEveryStart) {
  LaxUmask lax;
  TempDir dir;
  const fs::path root = dir / "Orvanta";
  ASSERT_TRUE(prepare_data_folder(root).has_value());
  const fs::path cache = root / "webview" / "cache" / "WebKitCache";
  fs::create_directories(cache);
  fs::permissions(cache, fs::perms(0755));
  std::ofstream(root / "webview" / "cache" / "hsts-storage.sqlite") << "x";
  ASSERT_TRUE(prepare_data_folder(root).has_value());
  EXPECT_EQ(mode_of(cache), 0700u);
  EXPECT_EQ(mode_of(root / "webview" / "cache" / "hsts-storage.sqlite"), 0600u);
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
