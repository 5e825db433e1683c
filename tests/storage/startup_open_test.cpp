// Tests of opening the application's database at start-up: layout, version
// gate, the backup before a migration, and the check that follows.
#include "storage/startup_open.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "storage/data_dir.h"
#include "storage/migrations.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Stands in for the backup writer: records each call and writes a file
// named after the reason, or fails with the given error.
struct FakeBackup {
  struct Call {
    fs::path folder;
    std::string reason;
    std::string app_version;
    std::int64_t version_seen;
  };
  std::vector<Call> calls;
  std::vector<fs::path> trimmed;
  std::optional<AppError> create_failure;
  std::optional<AppError> trim_failure;

  PreMigrationBackup hooks() {
    return {
        [this](Connection& c, const fs::path& folder, std::string_view reason,
               std::string_view app_version) -> Result<fs::path> {
          calls.push_back({folder, std::string(reason), std::string(app_version),
                           c.query_int64("PRAGMA user_version").value_or(-1)});
          if (create_failure) return fail(*create_failure);
          const fs::path file = folder / ("Orvanta_2026-03-01_084510_" + std::string(reason) + ".ovyedek");
          std::ofstream(file) << "backup";
          return file;
        },
        [this](const fs::path& folder) -> Status {
          trimmed.push_back(folder);
          if (trim_failure) return fail(*trim_failure);
          return {};
        },
    };
  }
};

// A database file in the data folder whose schema stands at `version`.
void make_database_at(const fs::path& data_folder, std::int64_t version, std::string_view extra_sql = "") {
  ASSERT_TRUE(prepare_data_folder(data_folder).has_value());
  auto conn = open_database(database_file_path(data_folder));
  ASSERT_TRUE(conn.has_value());
  for (const auto& step : migration_steps()) {
    if (step.version > version) break;
    ASSERT_TRUE(conn->exec(step.sql).has_value()) << step.name;
  }
  ASSERT_TRUE(conn->exec("PRAGMA user_version = " + std::to_string(version)).has_value());
  if (!extra_sql.empty()) {
    ASSERT_TRUE(conn->exec(extra_sql).has_value());
  }
  ASSERT_TRUE(checkpoint_wal(std::move(conn).value()).has_value());
}

std::int64_t stored_version(const fs::path& data_folder) {
  auto conn = open_database(database_file_path(data_folder));
  return conn ? conn->query_int64("PRAGMA user_version").value_or(-1) : -1;
}

std::size_t files_in(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

class OpenAppDatabase : public ::testing::Test {
 protected:
  // Opens the data folder after leaving its database at `version` (none when negative).
  Result<OpenedDatabase> open_at(std::int64_t version, std::string_view extra_sql = "") {
    if (version >= 0) make_database_at(dir.path(), version, extra_sql);
    return open_app_database(dir.path(), "1.4.0", backup.hooks());
  }

  TempDir dir;
  FakeBackup backup;
};

TEST_F(OpenAppDatabase, EmptyDataFolderIsLaidOutAndMigratedWithoutBackup) {
  const fs::path root = dir / "Orvanta";  // its parent exists, the folder does not
  auto opened = open_app_database(root, "1.4.0", backup.hooks());
  ASSERT_TRUE(opened.has_value()) << opened.error().one_line();
  EXPECT_EQ(opened->from_version, 0);
  EXPECT_EQ(opened->to_version, 8);
  EXPECT_FALSE(opened->pre_migration_backup.has_value());
  EXPECT_TRUE(backup.calls.empty());
  EXPECT_TRUE(backup.trimmed.empty());
  EXPECT_TRUE(fs::is_directory(root / "logs"));
  EXPECT_TRUE(fs::exists(root / "data" / "orvanta.db"));
  EXPECT_EQ(opened->connection.query_int64("PRAGMA user_version"), 8);
  EXPECT_EQ(opened->connection.query_int64("PRAGMA foreign_keys"), 1);
}

TEST_F(OpenAppDatabase, CurrentDatabaseRunsOnlyTheQuickCheck) {
  // A REAL column is found only by the full check, so opening succeeds only
  // when the quick check alone ran.
  auto opened = open_at(8, "CREATE TABLE scratch (x REAL)");
  ASSERT_TRUE(opened.has_value()) << opened.error().one_line();
  EXPECT_EQ(opened->from_version, 8);
  EXPECT_EQ(opened->to_version, 8);
  EXPECT_FALSE(opened->pre_migration_backup.has_value());
  EXPECT_TRUE(backup.calls.empty());
}

TEST_F(OpenAppDatabase, OlderDatabaseIsBackedUpBeforeMigrating) {
  auto opened = open_at(4);
  ASSERT_TRUE(opened.has_value()) << opened.error().one_line();
  EXPECT_EQ(opened->from_version, 4);
  EXPECT_EQ(opened->to_version, 8);
  ASSERT_EQ(backup.calls.size(), 1u);
  EXPECT_EQ(backup.calls[0].folder, pre_migration_backup_folder(dir.path()));
  EXPECT_EQ(backup.calls[0].reason, "pre-migration");
  EXPECT_EQ(backup.calls[0].app_version, "1.4.0");
  EXPECT_EQ(backup.calls[0].version_seen, 4);  // taken before any step ran
  ASSERT_TRUE(opened->pre_migration_backup.has_value());
  EXPECT_TRUE(fs::exists(*opened->pre_migration_backup));
  EXPECT_NE(opened->pre_migration_backup->filename().string().find("pre-migration"), std::string::npos);
  EXPECT_EQ(backup.trimmed, std::vector<fs::path>{pre_migration_backup_folder(dir.path())});
}

TEST_F(OpenAppDatabase, MigrationIsFollowedByTheFullCheck) {
  auto opened = open_at(4, "CREATE TABLE scratch (x REAL)");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), with_param(AppError::integrity("database_integrity_failed"), "problems",
                                       "non_integer_columns"));
  EXPECT_EQ(files_in(pre_migration_backup_folder(dir.path())), 1u);  // the backup stays
}

TEST_F(OpenAppDatabase, FailedPruningIsIgnored) {
  backup.trim_failure = AppError::environment("backup_failed");
  auto opened = open_at(7);
  ASSERT_TRUE(opened.has_value()) << opened.error().one_line();
  EXPECT_EQ(opened->from_version, 7);
  EXPECT_EQ(backup.trimmed.size(), 1u);
  EXPECT_TRUE(opened->pre_migration_backup.has_value());
}

TEST_F(OpenAppDatabase, NewerDatabaseIsRefusedUntouched) {
  auto opened = open_at(8, "PRAGMA user_version = 9");
  ASSERT_FALSE(opened.has_value());
  AppError wanted = with_param(AppError::business_rule("database_newer_than_app"), "database", "9");
  EXPECT_EQ(opened.error(), with_param(wanted, "app", "8"));
  EXPECT_TRUE(backup.calls.empty());
  EXPECT_EQ(files_in(pre_migration_backup_folder(dir.path())), 0u);
  EXPECT_EQ(stored_version(dir.path()), 9);
}

TEST_F(OpenAppDatabase, FailedBackupStopsTheMigration) {
  backup.create_failure = AppError::environment("backup_failed");
  auto opened = open_at(4);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), AppError::environment("backup_failed"));
  EXPECT_TRUE(backup.trimmed.empty());
  EXPECT_EQ(stored_version(dir.path()), 4);
}

TEST_F(OpenAppDatabase, NoBackupWriterMeansNoMigration) {
  make_database_at(dir.path(), 4);
  auto opened = open_app_database(dir.path(), "1.4.0", PreMigrationBackup{});
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), AppError::environment("backup_failed"));
  EXPECT_EQ(stored_version(dir.path()), 4);
}

TEST_F(OpenAppDatabase, LeftoverDraftFailsTheQuickCheck) {
  auto opened = open_at(8,
                        "INSERT INTO books (id, name, base_currency, created_at, updated_at) "
                        "VALUES (1, 'Ev', 'TRY', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z');"
                        "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) "
                        "VALUES (1, '2025-01-02', 'EXPENSE', 'DRAFT', '2025-01-02T00:00:00Z', '2025-01-02T00:00:00Z')");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), with_param(AppError::integrity("database_integrity_failed"), "problems", "leftover_drafts"));
}

TEST_F(OpenAppDatabase, UnwritableDataFolderAndUnreadableFileFail) {
  std::ofstream(dir / "file") << "x";
  auto not_folder = open_app_database(dir / "file", "1.4.0", backup.hooks());
  ASSERT_FALSE(not_folder.has_value());
  EXPECT_EQ(not_folder.error().code, "data_dir_not_writable");

  ASSERT_TRUE(prepare_data_folder(dir / "root").has_value());
  std::ofstream(database_file_path(dir / "root")) << "not a database at all, just some text in the file";
  auto not_db = open_app_database(dir / "root", "1.4.0", backup.hooks());
  ASSERT_FALSE(not_db.has_value());
  EXPECT_EQ(not_db.error(), AppError::unexpected("database_error"));
}

}  // namespace
}  // namespace ov
