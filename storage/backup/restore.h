// Proving that a picked backup can be restored, and replacing the
// application's database by a backup's without ever leaving it without one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "core/error.h"
#include "storage/backup/manifest.h"

namespace ov {

struct RestoreOutcome {
  BackupManifest manifest;
  // The pre-restore backup, or the raw copy of a database that could not be
  // backed up; absent when there was no database file to save.
  std::optional<std::filesystem::path> pre_restore_backup;
};

// Reads the backup completely, refuses a schema newer than this program's,
// and runs a temporary copy of its database through every integrity check.
// The copy is written under the data folder, never beside the backup, so a
// backup on read-only media can be checked too.
Result<BackupManifest> verify_backup_file(const std::filesystem::path& data_folder,
                                          const std::filesystem::path& backup_path,
                                          const Clock& clock = system_clock());

// Needs the caller to hold the database mutex with the application's
// connection closed; the caller reopens the database afterwards.
Result<RestoreOutcome> restore_database(const std::filesystem::path& data_folder,
                                        const std::filesystem::path& backup_path, std::string_view app_version,
                                        const Clock& clock = system_clock());

// backups/pre-restore under the data folder.
std::filesystem::path pre_restore_backup_folder(const std::filesystem::path& data_folder);

}  // namespace ov
