// The user's backup settings, backups taken on their terms with the record of
// the last failure, and the status shown on the backup settings screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"
#include "storage/backup/backup_file.h"

namespace ov {

class Connection;

struct BackupSettings {
  std::optional<std::string> location;  // as stored; absent means the default folder
  std::uint32_t frequency_days = 1;
  std::uint32_t keep_days = 90;
  std::uint32_t max_total_mb = 500;
  bool auto_enabled = true;

  bool operator==(const BackupSettings&) const = default;
};

struct BackupStatus {
  BackupSettings settings;
  std::string location;  // the folder in effect, as display text
  std::optional<std::string> last_backup_at;
  std::optional<Date> last_backup_date;
  std::optional<std::string> last_backup_file;
  std::uint64_t backup_count = 0;
  std::uint64_t total_bytes = 0;
  bool same_disk_as_data = true;  // the backup folder lies on the data folder's device
  bool location_looks_synced = false;
  std::optional<std::string> last_failure_at;
  std::optional<std::string> last_failure_code;

  bool operator==(const BackupStatus&) const = default;
};

// An unsigned 32-bit decimal ("+" allowed, digits only); anything else, and
// an absent key, gives the default.
Result<std::uint32_t> read_number_setting(Connection& connection, std::string_view key, std::uint32_t fallback);

Result<BackupSettings> read_backup_settings(Connection& connection);

// Checks and writes the settings key by key; returns them as read back.
Result<BackupSettings> save_backup_settings(Connection& connection, const BackupSettings& settings);

// The folder in effect: the user's location, else backups/auto.
std::filesystem::path effective_backup_folder(const BackupSettings& settings,
                                              const std::filesystem::path& data_folder);

// A backup into the folder in effect, then the folder pruned to the limits,
// counting the age of each file in the UTC days its name is dated in. A
// failure is recorded as the last failure; a success clears that record, and
// a record that cannot be cleared fails the run (leaving the sound file).
Result<CreatedBackup> run_backup(Connection& connection, const std::filesystem::path& data_folder,
                                 std::string_view app_version, std::string_view reason,
                                 const Clock& clock = system_clock());

// Writes backup.last_failure_at and backup.last_failure_code, which stay when
// the unit of work around the failed backup rolls back; never fails.
void record_backup_failure(Connection& connection, std::string_view code, const Clock& clock = system_clock());

// The last backup named is the newest not dated after today (UTC).
Result<BackupStatus> backup_status(Connection& connection, const std::filesystem::path& data_folder,
                                   const Clock& clock = system_clock());

// Whether two paths name the same folder, compared component by component.
bool same_backup_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace ov
