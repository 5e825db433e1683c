// Verifying a picked backup and restoring it: the restored database holds the
// backup's rows, the current database is saved first, and no step leaves the
// data folder without a usable database or with temporary files.
#include "storage/backup/restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backup_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/zip_writer.h"
#include "support/posix_locks.h"

namespace ov {
namespace {

using namespace ov::testing;

class RestoreTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  CreatedBackup backup;
  std::map<std::string, std::string> digests_at_backup;

  void SetUp() override {
    auto created = create_backup(fx.connection(), fx.dir / "yedekler", "manual", "0.1.0", fx.clock);
    ASSERT_TRUE(created.has_value());
    backup = *created;
    digests_at_backup = table_digests(fx.connection());
  }
  // Closes the application connection, as the restore command does first.
  void close_live() { ASSERT_TRUE(checkpoint_wal(std::move(*fx.conn)).has_value()); fx.conn.reset(); }

  std::vector<std::byte> database_bytes() {
    std::vector<std::byte> out;
    EXPECT_TRUE(read_backup(backup.path, [&](std::span<const std::byte> p) -> Status {
      out.insert(out.end(), p.begin(), p.end());
      return {};
    }));
    return out;
  }
  fs::path forged(std::string_view name, const BackupManifest& m, std::span<const std::byte> db) {
    std::string text = manifest_json(m);
    ZipEntrySource entries[] = {{"manifest.json", as_span(text)}, {"database.db", db}};
    fs::path path = fx.dir / (std::string(name) + ".ovyedek");
    std::string why;
    EXPECT_TRUE(write_zip_archive(path, entries, why).has_value());
    return path;
  }
  std::vector<std::string> data_files() { return names_in(database_file_path(fx.data).parent_path()); }
};

TEST_F(RestoreTest, RestoredDatabaseHoldsExactlyTheBackupsRows) {
  post_test_expense(fx.connection(), fx.home, "2026-02-20", 333);  // made after the backup
  ASSERT_NE(table_digests(fx.connection()), digests_at_backup);
  close_live();

  auto outcome = restore_database(fx.data, backup.path, "0.1.0", fx.clock);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_EQ(outcome->manifest, backup.manifest);
  ASSERT_TRUE(outcome->pre_restore_backup.has_value());
  EXPECT_EQ(*outcome->pre_restore_backup,
            pre_restore_backup_folder(fx.data) / "Orvanta_2026-03-01_084510_pre-restore.ovyedek");
  EXPECT_EQ(read_backup_manifest(*outcome->pre_restore_backup)->entry_count, 4);  // the replaced state
  EXPECT_EQ(names_in(pre_restore_backup_folder(fx.data)),
            std::vector<std::string>{"Orvanta_2026-03-01_084510_pre-restore.ovyedek"});

  EXPECT_EQ(data_files(), std::vector<std::string>{"orvanta.db"});
  Connection reopened = open_migrated(database_file_path(fx.data));
  EXPECT_EQ(table_digests(reopened), digests_at_backup);
}

TEST_F(RestoreTest, TheDatabaseFileNeverGoesMissingDuringTheSwap) {
  close_live();
  const fs::path db = database_file_path(fx.data);
  std::atomic<bool> done = false;
  std::atomic<int> missing = 0;
  std::thread watcher([&] {
    while (!done) {
      std::error_code ec;
      if (!fs::exists(db, ec)) ++missing;
    }
  });
  auto outcome = restore_database(fx.data, backup.path, "0.1.0", fx.clock);
  done = true;
  watcher.join();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_EQ(missing, 0);
}

TEST_F(RestoreTest, RestoringWithoutADatabaseSavesNothing) {
  close_live();
  fs::remove(database_file_path(fx.data));
  auto outcome = restore_database(fx.data, backup.path, "0.1.0", fx.clock);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_FALSE(outcome->pre_restore_backup.has_value());
  EXPECT_TRUE(names_in(pre_restore_backup_folder(fx.data)).empty());
  Connection reopened = open_migrated(database_file_path(fx.data));
  EXPECT_EQ(table_digests(reopened), digests_at_backup);
}

TEST_F(RestoreTest, ADamagedDatabaseIsCopiedRawWithItsLogFilesAndStillReplaced) {
  close_live();
  const fs::path db = database_file_path(fx.data);
  write_bytes(db, as_span("bozuk bir dosya"));
  write_bytes(database_companion(db, "-wal"), as_span("günlük"));
  write_bytes(database_companion(db, "-shm"), as_span("paylaşılan"));

  auto outcome = restore_database(fx.data, backup.path, "0.1.0", fx.clock);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  const fs::path raw = pre_restore_backup_folder(fx.data) / "Orvanta_2026-03-01_084510_bozuk.db";
  ASSERT_EQ(outcome->pre_restore_backup, raw);
  EXPECT_EQ(read_bytes(raw), read_bytes_of("bozuk bir dosya"));
  EXPECT_EQ(read_bytes(database_companion(raw, "-wal")), read_bytes_of("günlük"));
  EXPECT_EQ(read_bytes(database_companion(raw, "-shm")), read_bytes_of("paylaşılan"));

  EXPECT_EQ(data_files(), std::vector<std::string>{"orvanta.db"});  // the stale log is gone too
  Connection reopened = open_migrated(db);
  EXPECT_EQ(table_digests(reopened), digests_at_backup);
}

// Raw copies are the only trace of a damaged database: a restore within the
// same second, damaged or sound, never overwrites or removes an earlier one.
TEST_F(RestoreTest, RawCopiesOfOneSecondAllSurvive) {
  close_live();
  const fs::path db = database_file_path(fx.data);
  const fs::path folder = pre_restore_backup_folder(fx.data);
  for (std::string_view damage : {"ilk bozuk dosya", "ikinci bozuk dosya"}) {
    write_bytes(db, as_span(damage));
    ASSERT_TRUE(restore_database(fx.data, backup.path, "0.1.0", fx.clock).has_value());
  }
  auto sound = restore_database(fx.data, backup.path, "0.1.0", fx.clock);
  ASSERT_TRUE(sound.has_value()) << sound.error().code;
  EXPECT_EQ(sound->pre_restore_backup, folder / "Orvanta_2026-03-01_084510_pre-restore.ovyedek");
  EXPECT_EQ(read_bytes(folder / "Orvanta_2026-03-01_084510_bozuk.db"), read_bytes_of("ilk bozuk dosya"));
  EXPECT_EQ(read_bytes(folder / "Orvanta_2026-03-01_084510_bozuk_2.db"), read_bytes_of("ikinci bozuk dosya"));
  EXPECT_EQ(names_in(folder).size(), 3u);
}

TEST_F(RestoreTest, AFailedRestoreLeavesTheCurrentDatabaseInPlace) {
  post_test_expense(fx.connection(), fx.home, "2026-02-20", 333);
  auto current = table_digests(fx.connection());
  close_live();
  // A backup whose database breaks a ledger rule: the incoming copy fails its
  // check before any swap.
  auto bytes = database_bytes();
  fs::path broken_db = fx.dir / "kirik.db";
  write_bytes(broken_db, bytes);
  {
    Connection c = open_migrated(broken_db);
    exec_or_throw(c, "CREATE TABLE olcumler (deger REAL)");
    ASSERT_TRUE(checkpoint_wal(std::move(c)).has_value());
  }
  BackupManifest m = backup.manifest;
  auto broken = read_bytes(broken_db);
  m.database_bytes = broken.size();
  m.database_sha256 = sha256_hex(broken);
  auto outcome = restore_database(fx.data, forged("kirik", m, broken), "0.1.0", fx.clock);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), AppError::integrity("backup_corrupt"));
  EXPECT_EQ(data_files(), std::vector<std::string>{"orvanta.db"});
  Connection reopened = open_migrated(database_file_path(fx.data));
  EXPECT_EQ(table_digests(reopened), current);
}

// As the application restores: the current database is saved through the
// open connection while the backup is read, and nothing changes before the
// connection is closed.
TEST_F(RestoreTest, ThroughTheLiveConnectionAFailedPreparationChangesNothing) {
  post_test_expense(fx.connection(), fx.home, "2026-02-20", 333);
  const auto current = table_digests(fx.connection());
  BackupManifest m = backup.manifest;
  m.entry_count = 10;  // the database holds 3
  auto refused = prepare_restore(fx.data, forged("sayim", m, database_bytes()), "0.1.0", &fx.connection(), fx.clock);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AppError::integrity("backup_corrupt"));
  EXPECT_EQ(table_digests(fx.connection()), current);  // still open, still the same
  EXPECT_EQ(data_files(), (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal"}));
  EXPECT_TRUE(names_in(pre_restore_backup_folder(fx.data)).empty());

  // Prepared and then dropped (the connection could not be closed, say): the incoming copy goes.
  {
    auto prepared = prepare_restore(fx.data, backup.path, "0.1.0", &fx.connection(), fx.clock);
    ASSERT_TRUE(prepared.has_value()) << prepared.error().code;
    EXPECT_EQ(data_files(),
              (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal", "orvanta.db.incoming"}));
  }
  EXPECT_EQ(data_files(), (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal"}));

  auto prepared = prepare_restore(fx.data, backup.path, "0.1.0", &fx.connection(), fx.clock);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().code;
  ASSERT_TRUE(prepared->saved);
  ASSERT_TRUE(prepared->pre_restore_backup.has_value());
  EXPECT_EQ(read_backup_manifest(*prepared->pre_restore_backup)->entry_count, 4);  // the replaced state
  close_live();
  auto outcome = finish_restore(fx.data, std::move(*prepared), "0.1.0", fx.clock);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_EQ(outcome->manifest, backup.manifest);
  EXPECT_EQ(data_files(), std::vector<std::string>{"orvanta.db"});
  Connection reopened = open_migrated(database_file_path(fx.data));
  EXPECT_EQ(table_digests(reopened), digests_at_backup);
}

// A live database that fails its checks cannot be backed up: it is kept as a
// raw copy with its log, which holds what the connection wrote last. The copy
// reads through the connection, which keeps its locks meanwhile.
TEST_F(RestoreTest, ADamagedLiveDatabaseIsKeptRawWithItsLog) {
  exec_or_throw(fx.connection(), "CREATE TABLE olcumler (deger REAL)");
  const fs::path db = database_file_path(fx.data);
  auto prepared = prepare_restore(fx.data, backup.path, "0.1.0", &fx.connection(), fx.clock);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().code;
  const fs::path raw = pre_restore_backup_folder(fx.data) / "Orvanta_2026-03-01_084510_bozuk.db";
  EXPECT_EQ(prepared->pre_restore_backup, raw);
  EXPECT_GT(posix_locks_held(db), 0);
  EXPECT_GT(posix_locks_held(database_companion(db, "-shm")), 0);
  EXPECT_EQ(read_bytes(raw), read_bytes(db));
  EXPECT_EQ(read_bytes(database_companion(raw, "-wal")), read_bytes(database_companion(db, "-wal")));
  EXPECT_EQ(fs::file_size(database_companion(raw, "-shm")), fs::file_size(database_companion(db, "-shm")));
  close_live();
  ASSERT_TRUE(finish_restore(fx.data, std::move(*prepared), "0.1.0", fx.clock).has_value());
  Connection kept = open_migrated(raw);
  EXPECT_EQ(kept.query_int64("SELECT COUNT(*) FROM sqlite_master WHERE name = 'olcumler'"), 1);
}

TEST_F(RestoreTest, VerifyRefusesANewerSchemaWithoutWritingACopy) {
  BackupManifest m = backup.manifest;
  m.schema_version = 9;
  auto verified = verify_backup_file(fx.data, forged("yeni", m, database_bytes()), fx.clock);
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error(),
            with_param(with_param(AppError::business_rule("backup_from_newer_version"), "app", "8"), "backup", "9"));
  EXPECT_EQ(data_files(), (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal"}));
}

TEST_F(RestoreTest, VerifyComparesSchemaVersionAndPostedEntryCount) {
  const std::pair<std::string_view, std::function<void(BackupManifest&)>> cases[] = {
      {"entry count 10 for 3", [](BackupManifest& m) { m.entry_count = 10; }},
      {"schema version 7 for 8", [](BackupManifest& m) { m.schema_version = 7; }},
  };
  for (const auto& [name, change] : cases) {
    BackupManifest m = backup.manifest;
    change(m);
    auto verified = verify_backup_file(fx.data, forged("sayim", m, database_bytes()), fx.clock);
    ASSERT_FALSE(verified.has_value()) << name;
    EXPECT_EQ(verified.error(), AppError::integrity("backup_corrupt")) << name;
  }
  BackupManifest renamed = backup.manifest;
  renamed.book_names = {"başka"};  // book names are not compared
  EXPECT_TRUE(verify_backup_file(fx.data, forged("adlar", renamed, database_bytes()), fx.clock).has_value());
  EXPECT_EQ(data_files(), (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal"}));
}

TEST_F(RestoreTest, VerifyWorksWhenTheBackupsFolderCannotBeWritten) {
  // /proc/self/fd is a folder nobody can create files in, like read-only media.
  int fd = ::open(backup.path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  fs::path through_fd = "/proc/self/fd/" + std::to_string(fd);
  auto verified = verify_backup_file(fx.data, through_fd, fx.clock);
  ::close(fd);
  ASSERT_TRUE(verified.has_value()) << verified.error().code;
  EXPECT_EQ(*verified, backup.manifest);
}

TEST_F(RestoreTest, AnOlderSchemaIsMigratedBeforeTheSwap) {
  close_live();
  fs::path old_db = fx.dir / "eski.db";
  {
    auto c = open_database(old_db);
    ASSERT_TRUE(c.has_value());
    for (const auto& step : migration_steps()) {
      if (step.version > 6) break;
      ASSERT_TRUE(c->exec(step.sql).has_value()) << step.name;
    }
    ASSERT_TRUE(c->exec("PRAGMA user_version = 6").has_value());
    auto old_backup = create_backup(*c, fx.dir / "eski", "manual", "0.0.9", fx.clock);
    ASSERT_TRUE(old_backup.has_value()) << old_backup.error().code;
    EXPECT_EQ(old_backup->manifest.schema_version, 6);
    ASSERT_TRUE(checkpoint_wal(std::move(*c)).has_value());
    auto outcome = restore_database(fx.data, old_backup->path, "0.1.0", fx.clock);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  }
  auto reopened = open_database(database_file_path(fx.data));
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(read_user_version(*reopened), 8);
}

}  // namespace
}  // namespace ov
