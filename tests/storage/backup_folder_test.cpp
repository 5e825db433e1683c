// Listing backup folders, the date in a backup's name, and the two pruning
// policies: which files they keep and which they delete.
#include "storage/backup/backup_folder.h"

#include <gtest/gtest.h>

#include "backup_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/startup_hooks.h"

namespace ov {
namespace {

using namespace ov::testing;

class BackupFolderTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  fs::path folder = fx.dir / "yedekler";
  fs::path valid_source;  // a sound backup to copy under any name

  void SetUp() override {
    auto created = create_backup(fx.connection(), fx.dir / "kaynak", "manual", "0.1.0", fx.clock);
    ASSERT_TRUE(created.has_value());
    valid_source = created->path;
    fs::create_directories(folder);
  }
  void garbage(std::string_view name, std::size_t size = 10) {
    write_bytes(folder / name, std::vector<std::byte>(size, std::byte{'x'}));
  }
  void valid(std::string_view name) { fs::copy_file(valid_source, folder / name); }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    auto files = list_backup_files(folder);
    if (!files) throw std::runtime_error("list_backup_files: " + files.error().code);
    for (const auto& p : *files) names.push_back(p.filename().string());
    return names;
  }
};

TEST_F(BackupFolderTest, AMissingFolderListsEmptyAndPrunesNothing) {
  fs::path missing = fx.dir / "yok";
  EXPECT_EQ(list_backup_files(missing), std::vector<fs::path>{});
  EXPECT_EQ(trim_backup_folder(missing), 0u);
  EXPECT_EQ(prune_backups(missing, 1, 1, date_of("2026-03-01")), 0u);
}

TEST_F(BackupFolderTest, ListsExactExtensionByDescendingName) {
  garbage("Orvanta_2026-02-01_084510.ovyedek");
  garbage("Orvanta_2026-03-01_084510.ovyedek");
  garbage("Orvanta_2026-03-01_084510_auto.ovyedek");
  garbage("Orvanta_2026-03-01_084510_pre-update.ovyedek");
  garbage("elle-alinan.ovyedek");
  fs::create_directories(folder / "klasor.ovyedek");
  garbage("buyuk.OVYEDEK");
  garbage(".ovyedek");
  garbage("Orvanta_2026-03-02_000000.ovyedek.tmp");
  garbage("notlar.txt");
  EXPECT_EQ(listed(), (std::vector<std::string>{"klasor.ovyedek", "elle-alinan.ovyedek",
                                                "Orvanta_2026-03-01_084510_pre-update.ovyedek",
                                                "Orvanta_2026-03-01_084510_auto.ovyedek",
                                                "Orvanta_2026-03-01_084510.ovyedek",
                                                "Orvanta_2026-02-01_084510.ovyedek"}));
}

TEST(BackupFileDate, ReadsTheTenCharactersAfterThePrefix) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"Orvanta_2026-03-01_084510_auto.ovyedek", "2026-03-01"},
      {"/bir/klasor/Orvanta_2026-03-01.ovyedek", "2026-03-01"},
      {"Orvanta_2026-02-30_084510.ovyedek", std::nullopt},
      {"Orvanta_2026-3-01_084510.ovyedek", std::nullopt},
      {"Orvanta_2026-03-0", std::nullopt},
      {"orvanta_2026-03-01_084510.ovyedek", std::nullopt},
      {"Orvanta_ğğğğ-03-01.ovyedek", std::nullopt},
      {"Yedek_2026-03-01.ovyedek", std::nullopt},
      {"Orvanta_2026-03-01\xFF.ovyedek", std::nullopt},
  };
  for (const auto& [name, want] : cases) {
    auto got = backup_file_date(fs::path(name));
    if (want) {
      ASSERT_TRUE(got.has_value()) << name;
      EXPECT_EQ(*got, date_of(*want)) << name;
    } else {
      EXPECT_FALSE(got.has_value()) << name;
    }
  }
}

TEST_F(BackupFolderTest, TrimKeepsTheFiveNewestAndTheNewestValidBackup) {
  for (std::string_view day : {"08", "07", "06", "05", "04"}) garbage("Orvanta_2026-03-" + std::string(day) + "_000000.ovyedek");
  valid("Orvanta_2026-03-03_000000.ovyedek");
  valid("Orvanta_2026-03-02_000000.ovyedek");
  garbage("Orvanta_2026-03-01_000000.ovyedek");
  EXPECT_EQ(trim_backup_folder(folder), 2u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Orvanta_2026-03-08_000000.ovyedek", "Orvanta_2026-03-07_000000.ovyedek",
                                                "Orvanta_2026-03-06_000000.ovyedek", "Orvanta_2026-03-05_000000.ovyedek",
                                                "Orvanta_2026-03-04_000000.ovyedek", "Orvanta_2026-03-03_000000.ovyedek"}));
}

TEST_F(BackupFolderTest, TrimWithoutAnyValidBackupKeepsFive) {
  for (int day = 1; day <= 7; ++day) garbage("Orvanta_2026-03-0" + std::to_string(day) + "_000000.ovyedek");
  EXPECT_EQ(trim_backup_folder(folder), 2u);
  EXPECT_EQ(listed().size(), 5u);
  EXPECT_EQ(listed().back(), "Orvanta_2026-03-03_000000.ovyedek");
}

TEST_F(BackupFolderTest, PruneByAgeKeepsTheBoundaryTheFutureAndTheNewestValid) {
  const Date today = date_of("2026-03-01");
  garbage("elle.ovyedek");                        // newest by name, no date
  garbage("Orvanta_2026-05-01_000000.ovyedek");   // after today
  garbage("Orvanta_2026-01-30_000000.ovyedek");   // exactly 30 days
  garbage("Orvanta_2026-01-29_000000.ovyedek");   // 31 days
  valid("Orvanta_2025-12-01_000000.ovyedek");     // the newest valid backup
  valid("Orvanta_2025-11-01_000000.ovyedek");
  garbage("Arsiv.ovyedek");                       // no date: only size could prune it

  EXPECT_EQ(prune_backups(folder, 0, 0, today), 0u);
  EXPECT_EQ(listed().size(), 7u);

  EXPECT_EQ(prune_backups(folder, 0, 30, today), 2u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"elle.ovyedek", "Orvanta_2026-05-01_000000.ovyedek",
                                                "Orvanta_2026-01-30_000000.ovyedek",
                                                "Orvanta_2025-12-01_000000.ovyedek", "Arsiv.ovyedek"}));
}

TEST_F(BackupFolderTest, PruneBySizeCountsFromTheNewestAndLetsSmallerFilesFit) {
  const Date today = date_of("2026-03-01");
  garbage("Orvanta_2026-03-01_000000.ovyedek", 600);
  garbage("Orvanta_2026-02-28_000000.ovyedek", 500);  // 1100: over
  garbage("Orvanta_2026-02-27_000000.ovyedek", 300);  // 900: fits
  garbage("Orvanta_2026-02-26_000000.ovyedek", 200);  // 1100: over
  garbage("Orvanta_2026-02-25_000000.ovyedek", 100);  // 1000: fits exactly
  garbage("Arsiv.ovyedek", 500);                      // no date, over
  EXPECT_EQ(prune_backups(folder, 1000, 0, today), 3u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Orvanta_2026-03-01_000000.ovyedek", "Orvanta_2026-02-27_000000.ovyedek",
                                                "Orvanta_2026-02-25_000000.ovyedek"}));
}

TEST_F(BackupFolderTest, PruneKeepsAnOversizedNewestFileAndTheNewestValidBackup) {
  const Date today = date_of("2026-03-01");
  garbage("Orvanta_2026-03-01_000000.ovyedek", 1500);  // alone over the limit, kept as the newest
  valid("Orvanta_2026-02-28_000000.ovyedek");           // kept as the newest valid backup
  garbage("Orvanta_2026-02-27_000000.ovyedek", 10);
  EXPECT_EQ(prune_backups(folder, 1000, 0, today), 1u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Orvanta_2026-03-01_000000.ovyedek",
                                                "Orvanta_2026-02-28_000000.ovyedek"}));
}

// A backup dated ahead (written while the clock ran ahead) sorts before the
// one just taken; it must not push that one out of the size limit.
TEST_F(BackupFolderTest, PruneKeepsTheNewestBackupNotDatedAfterToday) {
  const Date today = date_of("2026-03-01");
  garbage("Orvanta_2027-06-01_090000_auto.ovyedek", 900);  // dated ahead
  garbage("Orvanta_2026-03-01_084510.ovyedek", 500);       // just taken: 1400, over the limit
  garbage("Orvanta_2026-02-28_000000.ovyedek", 50);        // 1450: over
  EXPECT_EQ(prune_backups(folder, 1000, 0, today), 1u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Orvanta_2027-06-01_090000_auto.ovyedek",
                                                "Orvanta_2026-03-01_084510.ovyedek"}));
}

TEST_F(BackupFolderTest, PreMigrationBackupGoesIntoItsFolderAndTrimsIt) {
  const fs::path pre = pre_migration_backup_folder(fx.data);
  for (int day = 1; day <= 6; ++day) {
    fs::create_directories(pre);
    write_bytes(pre / ("Orvanta_2026-02-0" + std::to_string(day) + "_000000_pre-update.ovyedek"), as_span("x"));
  }
  auto taken = take_pre_migration_backup(fx.connection(), fx.data, "pre-update", "0.2.0", fx.clock);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, pre / "Orvanta_2026-03-01_084510_pre-update.ovyedek");
  auto names = names_in(pre);
  EXPECT_EQ(names.size(), 5u);  // the new backup is the newest of the five kept
  EXPECT_EQ(names.front(), "Orvanta_2026-02-03_000000_pre-update.ovyedek");
  EXPECT_EQ(names.back(), "Orvanta_2026-03-01_084510_pre-update.ovyedek");
}

TEST_F(BackupFolderTest, StartUpOpeningTakesAndTrimsItsBackupThroughTheHooks) {
  // A database at an older version, opened the way start-up opens it.
  ASSERT_TRUE(checkpoint_wal(std::move(*fx.conn)).has_value());
  fx.conn.reset();
  remove_database_files(database_file_path(fx.data));
  {
    auto old = open_database(database_file_path(fx.data));
    ASSERT_TRUE(old.has_value());
    for (const auto& step : migration_steps()) {
      if (step.version <= 7) {
        ASSERT_TRUE(old->exec(step.sql).has_value()) << step.name;
      }
    }
    ASSERT_TRUE(old->exec("PRAGMA user_version = 7").has_value());
    ASSERT_TRUE(checkpoint_wal(std::move(*old)).has_value());
  }
  auto opened = open_app_database(fx.data, "0.2.0", pre_migration_backup_hooks());
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  ASSERT_TRUE(opened->pre_migration_backup.has_value());
  EXPECT_EQ(opened->pre_migration_backup->parent_path(), pre_migration_backup_folder(fx.data));
  auto manifest = read_backup_manifest(*opened->pre_migration_backup);
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->reason, "pre-migration");
  EXPECT_EQ(manifest->schema_version, 7);
}

}  // namespace
}  // namespace ov
