// The start-up sequence that opens the application's database.
#include "storage/startup_open.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "core/contain_faults.h"
#include "storage/data_dir.h"
#include "storage/file_prefetch.h"
#include "storage/integrity.h"
#include "storage/migrations.h"
#include "storage/quick_check_spread.h"

namespace ov {

namespace {

Result<OpenedDatabase> open_checked(const std::filesystem::path& data_folder, std::string_view app_version,
                                    const PreMigrationBackup& backup) {
  OV_TRY(prepare_data_folder(data_folder));
  // The checks below read every page of the file in tree order; from a cold
  // disk that is mostly small random reads (11 s for a 700 MB book, against
  // 1 s to read it through). Reading it ahead in order meanwhile gives them
  // the pages from the cache. Stopped when the opening ends.
  const FilePrefetch prefetch(database_file_path(data_folder));
  // From here on every early return drops `connection`, which closes it.
  Connection connection = OV_TRY(open_database(database_file_path(data_folder)));
  const std::int64_t found = OV_TRY(read_user_version(connection));
  if (found > kLatestSchemaVersion) {
    AppError error = with_param(AppError::business_rule("database_newer_than_app"), "database", std::to_string(found));
    return fail(with_param(std::move(error), "app", std::to_string(kLatestSchemaVersion)));
  }

  std::optional<std::filesystem::path> backup_path;
  // A new, empty file (0) holds nothing to lose; a current one needs no migration.
  if (found >= 1 && found < kLatestSchemaVersion) {
    // Without a writer there is no backup, and an older database is never migrated without one.
    if (!backup.create) return fail(AppError::environment("backup_failed"));
    const std::filesystem::path folder = pre_migration_backup_folder(data_folder);
    backup_path = OV_TRY(backup.create(connection, folder, "pre-migration", app_version));
    if (backup.trim) (void)backup.trim(folder);
  }

  const MigrationResult migrated = OV_TRY(run_migrations(connection));
  if (migrated.from == migrated.to) {
    // The structural check costs 2.5 s of one core for a book of a million
    // entries; a few connections that only read share it (1.5 s). Only an "ok" of
    // theirs is taken: anything else is asked of the connection's own pragma.
    const unsigned connections = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    OV_TRY(quick_check_database(connection, [&] {
      return connections > 1 && quick_structure_ok_spread(database_file_path(data_folder), connections);
    }));
  } else {
    OV_TRY(check_database(OV_TRY(collect_integrity_problems(connection, database_file_path(data_folder)))));
  }
  return OpenedDatabase{std::move(backup_path), std::move(connection), migrated.from, migrated.to};
}

}  // namespace

AppDatabaseOpening open_app_database_riding_out_faults(const std::filesystem::path& data_folder,
                                                       std::string_view app_version, const PreMigrationBackup& backup,
                                                       FaultRetries retries) {
  for (int tried = 1;; ++tried) {
    // A fault on the way (memory ran out) is a database that could not be
    // opened: the connection is closed on the way out, a migration under way
    // rolls back with it, and the caller keeps the error like any other.
    // Set until the steps return: left set only when they threw.
    bool faulted = false;
    Result<OpenedDatabase> opened =
        contain_faults("ov_storage::db", "veritabanı açılırken iç hata", ErrorKind::Environment, "database_open_failed",
                       [&] {
                         faulted = true;
                         Result<OpenedDatabase> result = open_checked(data_folder, app_version, backup);
                         faulted = false;
                         return result;
                       });
    if (!faulted || tried >= retries.tries) return AppDatabaseOpening{std::move(opened), faulted};
    std::this_thread::sleep_for(retries.pause);
  }
}

Result<OpenedDatabase> open_app_database(const std::filesystem::path& data_folder, std::string_view app_version,
                                         const PreMigrationBackup& backup) {
  return open_app_database_riding_out_faults(data_folder, app_version, backup, FaultRetries{}).opened;
}

}  // namespace ov
