// Backup settings as stored and saved, runs with the record of the last
// failure, and the status of the backup folder.
#include "storage/backup/backup_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backup_fixture.h"
#include "storage/settings.h"

namespace ov {
namespace {

using namespace ov::testing;

class BackupSettingsTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  Connection& conn() { return fx.connection(); }
  std::optional<std::string> setting(std::string_view key) { return get_setting(conn(), key).value(); }
  void set(std::string_view key, std::string_view value) { ASSERT_TRUE(set_setting(conn(), key, value)); }
};

TEST_F(BackupSettingsTest, NothingStoredGivesTheDefaults) {
  EXPECT_EQ(read_backup_settings(conn()), (BackupSettings{std::nullopt, 1, 90, 500, true}));
}

TEST_F(BackupSettingsTest, StoredNumbersAreReadStrictlyOrFallBack) {
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {" 7", 1}, {"7 ", 1}, {"-1", 1}, {"4294967296", 1}, {"abc", 1}, {"", 1}, {"+", 1}, {"1.5", 1},
      {"+7", 7}, {"07", 7}, {"30", 30}, {"4294967295", 4294967295u}, {"0", 0},
  };
  for (const auto& [text, want] : cases) {
    set("backup.frequency_days", text);
    EXPECT_EQ(read_number_setting(conn(), "backup.frequency_days", 1), want) << '"' << text << '"';
  }
}

TEST_F(BackupSettingsTest, OnlyTheTextZeroTurnsAutomaticBackupsOff) {
  const std::pair<std::string_view, bool> cases[] = {{"false", true}, {"00", true}, {"off", true}, {"", true},
                                                     {"1", true},     {"0", false}};
  for (const auto& [text, want] : cases) {
    set("backup.auto_enabled", text);
    EXPECT_EQ(read_backup_settings(conn())->auto_enabled, want) << '"' << text << '"';
  }
}

TEST_F(BackupSettingsTest, BlankLocationCountsAsAbsent) {
  set("backup.location", " \t\u3000");
  EXPECT_EQ(read_backup_settings(conn())->location, std::nullopt);
  set("backup.location", " /yedek ");
  EXPECT_EQ(read_backup_settings(conn())->location, " /yedek ");  // as stored
}

TEST_F(BackupSettingsTest, SavingChecksTheNumbersAndWritesNothingOnFailure) {
  const AppError invalid = AppError::validation("invalid_backup_settings");
  const BackupSettings bad[] = {
      {std::nullopt, 14, 90, 500, true},
      {std::nullopt, 1, 3651, 500, true},
      {std::nullopt, 1, 90, 1'000'001, true},
  };
  for (const auto& s : bad) {
    EXPECT_EQ(save_backup_settings(conn(), s), fail(invalid));
    EXPECT_EQ(setting("backup.frequency_days"), std::nullopt);
  }
  BackupSettings edge{std::nullopt, 30, 3650, 1'000'000, false};
  EXPECT_EQ(save_backup_settings(conn(), edge), edge);
  EXPECT_EQ(setting("backup.auto_enabled"), "0");
  EXPECT_EQ(setting("backup.keep_days"), "3650");
  EXPECT_EQ(setting("backup.max_total_mb"), "1000000");
}

TEST_F(BackupSettingsTest, SavingTheLocationTrimsCreatesOrRefuses) {
  const fs::path wanted = fx.dir / "Yedekler" / "Ev";
  auto saved = save_backup_settings(conn(), {"  " + wanted.string() + "  ", 7, 90, 500, true});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->location, wanted.string());
  EXPECT_TRUE(fs::is_directory(wanted));

  write_bytes(fx.dir / "dosya", as_span("x"));
  const AppError not_writable = AppError::environment("backup_location_not_writable");
  for (std::string location : {std::string("Yedekler"), std::string("D:Yedekler"), (fx.dir / "dosya").string(),
                               (fx.dir / "dosya" / "alt").string()}) {
    EXPECT_EQ(save_backup_settings(conn(), {location, 1, 90, 500, true}), fail(not_writable)) << location;
    EXPECT_EQ(setting("backup.location"), wanted.string()) << location;
  }
  for (std::optional<std::string> blank : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    set("backup.location", wanted.string());
    ASSERT_TRUE(save_backup_settings(conn(), {blank, 1, 90, 500, true}).has_value());
    EXPECT_EQ(setting("backup.location"), std::nullopt);
  }
}

TEST_F(BackupSettingsTest, AFailedRunRecordsTheFailureAndTheNextGoodRunClearsIt) {
  write_bytes(fx.dir / "dosya", as_span("x"));
  set("backup.location", (fx.dir / "dosya" / "yedek").string());
  auto failed = run_backup(conn(), fx.data, "0.1.0", "auto", fx.clock);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), AppError::environment("backup_failed"));
  EXPECT_EQ(setting("backup.last_failure_at"), kBackupMoment);
  EXPECT_EQ(setting("backup.last_failure_code"), "backup_failed");

  ASSERT_TRUE(delete_setting(conn(), "backup.location"));
  auto done = run_backup(conn(), fx.data, "0.1.0", "manual", fx.clock);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->path, default_backup_folder(fx.data) / "Orvanta_2026-03-01_084510.ovyedek");
  EXPECT_EQ(setting("backup.last_failure_at"), std::nullopt);
  EXPECT_EQ(setting("backup.last_failure_code"), std::nullopt);
}

TEST_F(BackupSettingsTest, ARunPrunesItsFolderToTheLimits) {
  const fs::path folder = default_backup_folder(fx.data);
  write_bytes(folder / "Orvanta_2026-01-01_000000.ovyedek", as_span("eski"));  // 59 days old
  write_bytes(folder / "Orvanta_2026-02-20_000000.ovyedek", as_span("yeni"));
  set("backup.keep_days", "30");
  ASSERT_TRUE(run_backup(conn(), fx.data, "0.1.0", "import", fx.clock).has_value());
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"Orvanta_2026-02-20_000000.ovyedek",
                                                        "Orvanta_2026-03-01_084510_import.ovyedek"}));
}

// Backup names carry the UTC time; a manual backup taken near the user's
// midnight must prune by the same days the names are written in, whatever
// the user's zone. One day is kept in every case.
TEST_F(BackupSettingsTest, AManualBackupPrunesByTheUtcDaysOfTheNames) {
  struct Case {
    const char* zone;
    int offset_hours;                    // the zone's offset from UTC on these days
    std::vector<std::string_view> taken;  // local times of the earlier backups
    std::string_view now;                 // local time of the manual backup
    std::vector<bool> kept;               // for each earlier backup
  };
  const Case cases[] = {
      {"Europe/Istanbul", 3, {"2028-02-28 12:00", "2028-02-29 02:00"}, "2028-03-01 01:30", {true, true}},
      {"Europe/Istanbul", 3, {"2028-02-28 12:00", "2028-02-29 02:00"}, "2028-03-01 03:30", {false, false}},
      {"UTC", 0, {"2028-02-28 12:00", "2028-02-28 23:00"}, "2028-02-29 23:30", {true, true}},
      {"UTC", 0, {"2028-02-28 12:00", "2028-02-28 23:00"}, "2028-03-01 00:30", {false, false}},
      {"America/New_York", -5, {"2028-02-28 12:00", "2028-02-28 20:00"}, "2028-03-01 18:30", {false, true}},
      {"America/New_York", -5, {"2028-02-28 12:00", "2028-02-28 20:00"}, "2028-03-01 20:30", {false, false}},
  };
  // The moment of a local time "YYYY-MM-DD HH:MM" in the zone.
  auto moment = [](std::string_view local, int offset_hours) {
    const std::int64_t days = days_from_date(date_of(local.substr(0, 10)));
    const std::int64_t minutes = std::stoi(std::string(local.substr(11, 2))) * 60 + std::stoi(std::string(local.substr(14, 2)));
    return kUnixEpochFileTime + ((days * 1440 + minutes) * 60 - offset_hours * 3600LL) * kFileTimePerSecond;
  };
  auto name_at = [](FileTime at) { return "Orvanta_" + file_timestamp(FixedClock(at)).value() + ".ovyedek"; };
  set("backup.keep_days", "1");
  const fs::path folder = default_backup_folder(fx.data);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::string(c.now));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> earlier;
    for (auto local : c.taken) {
      earlier.push_back(name_at(moment(local, c.offset_hours)));
      write_bytes(folder / earlier.back(), as_span("eski"));
    }
    const FixedClock now(moment(c.now, c.offset_hours));
    ASSERT_TRUE(run_backup(conn(), fx.data, "0.1.0", "manual", now).has_value());
    for (std::size_t i = 0; i < earlier.size(); ++i)
      EXPECT_EQ(fs::exists(folder / earlier[i]), c.kept[i]) << earlier[i];
    EXPECT_TRUE(fs::exists(folder / name_at(now.now())));
  }
}

TEST_F(BackupSettingsTest, StatusReportsTheNewestFileCountsAndSizes) {
  auto empty = backup_status(conn(), fx.data, fx.clock);
  ASSERT_TRUE(empty.has_value());
  fs::remove_all(default_backup_folder(fx.data));
  auto missing = backup_status(conn(), fx.data, fx.clock);
  ASSERT_TRUE(missing.has_value());
  for (const auto& s : {*empty, *missing}) {
    EXPECT_EQ(s.backup_count, 0u);
    EXPECT_EQ(s.total_bytes, 0u);
    EXPECT_EQ(s.last_backup_file, std::nullopt);
    EXPECT_EQ(s.last_backup_at, std::nullopt);
    EXPECT_EQ(s.location, default_backup_folder(fx.data).string());
  }

  auto created = create_backup(conn(), fx.dir / "kaynak", "auto", "0.1.0", fx.clock);
  ASSERT_TRUE(created.has_value());
  const fs::path folder = fx.dir / "yedek";
  fs::create_directories(folder);
  fs::copy_file(created->path, folder / "Orvanta_2026-03-01_084510_auto.ovyedek");
  write_bytes(folder / "Orvanta_2026-02-01_084510.ovyedek", as_span("okunamaz"));
  set("backup.location", folder.string());
  set("backup.last_failure_code", "backup_failed");

  auto status = backup_status(conn(), fx.data, fx.clock);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->backup_count, 2u);
  EXPECT_EQ(status->last_backup_file, "Orvanta_2026-03-01_084510_auto.ovyedek");
  EXPECT_EQ(status->last_backup_date, date_of("2026-03-01"));
  EXPECT_EQ(status->last_backup_at, kBackupMoment);
  EXPECT_EQ(status->total_bytes, fs::file_size(created->path) + 8);
  EXPECT_EQ(status->location, folder.string());
  EXPECT_EQ(status->last_failure_code, "backup_failed");
  EXPECT_EQ(status->last_failure_at, std::nullopt);
  EXPECT_FALSE(status->location_looks_synced);
}

// The automatic backups fall back to the default folder while the user's
// folder cannot be written: the last backup is the newer of the two folders',
// while the count and the size stay those of the folder in effect.
TEST_F(BackupSettingsTest, StatusShowsTheLastBackupThatExistsInEitherFolder) {
  auto created = create_backup(conn(), fx.dir / "kaynak", "auto", "0.1.0", fx.clock);
  ASSERT_TRUE(created.has_value());
  const fs::path fallback = default_backup_folder(fx.data);
  struct Case {
    std::string_view name;
    std::vector<std::string_view> in_user;  // empty with user_missing: the folder is gone
    bool user_missing;
    std::vector<std::string_view> in_fallback;
    std::optional<std::string_view> last;
    std::uint64_t count;
  };
  const Case cases[] = {
      {"user folder gone", {}, true, {"Orvanta_2026-03-01_084510_auto.ovyedek"}, "Orvanta_2026-03-01_084510_auto.ovyedek", 0},
      {"user folder empty", {}, false, {"Orvanta_2026-02-01_084510_auto.ovyedek"}, "Orvanta_2026-02-01_084510_auto.ovyedek", 0},
      {"user folder newer",
       {"Orvanta_2026-03-01_084510.ovyedek"}, false, {"Orvanta_2026-02-01_084510_auto.ovyedek"},
       "Orvanta_2026-03-01_084510.ovyedek", 1},
      {"fallback newer",
       {"Orvanta_2026-02-01_084510.ovyedek", "Orvanta_2026-01-01_084510.ovyedek"}, false,
       {"Orvanta_2026-03-01_084510_auto.ovyedek"}, "Orvanta_2026-03-01_084510_auto.ovyedek", 2},
      {"none anywhere", {}, true, {}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const fs::path user = fx.dir / "kullanici" / std::string(c.name);
    fs::remove_all(fallback);
    fs::create_directories(fallback);
    if (!c.user_missing) fs::create_directories(user);
    for (auto name : c.in_user) fs::copy_file(created->path, user / name);
    for (auto name : c.in_fallback) fs::copy_file(created->path, fallback / name);
    set("backup.location", user.string());

    auto status = backup_status(conn(), fx.data, fx.clock);
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_EQ(status->last_backup_file, c.last) << c.name;
    EXPECT_EQ(status->last_backup_at, c.last ? std::optional<std::string>(kBackupMoment) : std::nullopt) << c.name;
    EXPECT_EQ(status->backup_count, c.count) << c.name;
    EXPECT_EQ(status->total_bytes, c.count * fs::file_size(created->path)) << c.name;
    EXPECT_EQ(status->location, user.string()) << c.name;
  }
}

// The warning is about losing both copies with one disk: it compares the
// devices that hold (or will hold) the two folders, never their names.
TEST_F(BackupSettingsTest, SameDiskComparesTheDevicesOfBothFolders) {
  struct stat temp{}, proc{};
  ASSERT_EQ(::stat(fx.dir.path().c_str(), &temp), 0);
  ASSERT_EQ(::stat("/proc", &proc), 0);
  ASSERT_NE(temp.st_dev, proc.st_dev) << "the test needs /proc on a device of its own";
  fs::create_directories(fx.dir / "yedek");
  struct Case {
    std::string folder;
    fs::path data;
    bool same;
  };
  const Case cases[] = {
      {(fx.dir / "yedek").string(), fx.data, true},
      {(fx.dir / "henüz" / "yok").string(), fx.data, true},  // lands on its nearest parent's device
      {"/proc/yedek", fx.data, false},
      {(fx.dir / "yedek").string(), "/proc/veri", false},
      {"D:\\Yedekler", "C:\\Veri", true},  // drive letters mean nothing here; unknown counts as same
  };
  for (const auto& c : cases) {
    set("backup.location", c.folder);
    auto status = backup_status(conn(), c.data, fx.clock);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->same_disk_as_data, c.same) << c.folder << " / " << c.data;
  }
  set("backup.location", (fx.dir / "OneDrive - Firma" / "Yedek").string());
  EXPECT_TRUE(backup_status(conn(), fx.data, fx.clock)->location_looks_synced);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

TEST_F(BackupSettingsTest, AWriteThatFailsHalfwayLeavesEverySettingAsItWas) {
  set("backup.frequency_days", "7");
  set("backup.keep_days", "30");
  ASSERT_TRUE(conn()
                  .exec("CREATE TRIGGER refuse_size BEFORE INSERT ON settings WHEN NEW.key = 'backup.max_total_mb' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                  .has_value());
  EXPECT_FALSE(save_backup_settings(conn(), BackupSettings{std::nullopt, 30, 10, 100, false}).has_value());
  EXPECT_EQ(setting("backup.frequency_days"), "7");
  EXPECT_EQ(setting("backup.keep_days"), "30");
  EXPECT_EQ(setting("backup.auto_enabled"), std::nullopt);
}

}  // namespace
}  // namespace ov
