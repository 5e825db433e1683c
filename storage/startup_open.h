// Turning the data folder into a verified connection at the latest schema:
// layout, open, version gate, pre-migration backup, migrations and checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

// How start-up writes and prunes the backup taken before a migration; the
// caller wires in the backup module's writer and the pruning of that folder.
struct PreMigrationBackup {
  // Writes a backup of the open database into `folder`; returns the new file's path.
  std::function<Result<std::filesystem::path>(Connection& connection, const std::filesystem::path& folder,
                                              std::string_view reason, std::string_view app_version)>
      create;
  // Prunes `folder` after a backup was written there; a failure is ignored.
  std::function<Status(const std::filesystem::path& folder)> trim;
};

struct OpenedDatabase {
  std::optional<std::filesystem::path> pre_migration_backup;  // absent when none was due
  Connection connection;
  std::int64_t from_version = 0;  // the schema version found in the file
  std::int64_t to_version = 0;    // the version after migrating
};

// Prepares the data folder and opens data/orvanta.db at the latest schema,
// backing an older database up before migrating it; nothing is left open on failure.
Result<OpenedDatabase> open_app_database(const std::filesystem::path& data_folder, std::string_view app_version,
                                         const PreMigrationBackup& backup);

struct AppDatabaseOpening {
  Result<OpenedDatabase> opened;
  // It failed by an internal fault (memory ran out), which says nothing of
  // the file: another try may well succeed.
  bool faulted = false;
};

// How often an opening that fails by an internal fault is tried in all, and the pause between tries.
struct FaultRetries {
  int tries = 1;
  std::chrono::milliseconds pause{0};
};

// open_app_database, tried again while it fails by an internal fault.
AppDatabaseOpening open_app_database_riding_out_faults(const std::filesystem::path& data_folder,
                                                       std::string_view app_version, const PreMigrationBackup& backup,
                                                       FaultRetries retries);

}  // namespace ov
