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

class Connection;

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

class PreparedRestore;

// The first half of a restore, which changes nothing the application reads:
// the backup read once into the incoming file beside the database, verified
// as verify_backup_file verifies it, migrated when older; and, when `live` is
// the application's open connection, the current database saved through it
// into backups/pre-restore at the same time. The caller holds the database
// mutex. A failure leaves the database and `live` as they were.
Result<PreparedRestore> prepare_restore(const std::filesystem::path& data_folder,
                                        const std::filesystem::path& backup_path, std::string_view app_version,
                                        Connection* live, const Clock& clock = system_clock());

// The second half, once the application's connection is closed: saves the
// current database when the first half had no connection to save it through,
// then puts the incoming file in its place without ever leaving the
// application without a database.
Result<RestoreOutcome> finish_restore(const std::filesystem::path& data_folder, PreparedRestore prepared,
                                      std::string_view app_version, const Clock& clock = system_clock());

// Both halves, for a caller that holds the database mutex with the
// application's connection closed; the caller reopens the database afterwards.
Result<RestoreOutcome> restore_database(const std::filesystem::path& data_folder,
                                        const std::filesystem::path& backup_path, std::string_view app_version,
                                        const Clock& clock = system_clock());

// A verified incoming database and what was saved of the current one; the
// incoming file is removed when this is dropped before finish_restore.
class PreparedRestore {
 public:
  PreparedRestore() = default;
  PreparedRestore(PreparedRestore&& other) noexcept;
  PreparedRestore& operator=(PreparedRestore&& other) noexcept;
  ~PreparedRestore();

  BackupManifest manifest;
  std::optional<std::filesystem::path> pre_restore_backup;
  bool saved = false;  // the current database was saved (or there was none)

 private:
  friend Result<PreparedRestore> prepare_restore(const std::filesystem::path&, const std::filesystem::path&,
                                                 std::string_view, Connection*, const Clock&);
  friend Result<RestoreOutcome> finish_restore(const std::filesystem::path&, PreparedRestore, std::string_view,
                                               const Clock&);
  std::filesystem::path incoming_;
};

// backups/pre-restore under the data folder.
std::filesystem::path pre_restore_backup_folder(const std::filesystem::path& data_folder);

// At start, before the database is opened: removes the incoming and the
// replaced file of a restore that a process did not live to finish. Neither
// is needed then: the database file never went missing, and what it held
// before the swap was saved into backups/pre-restore first. Never fails.
void sweep_restore_leftovers(const std::filesystem::path& data_folder) noexcept;

}  // namespace ov
