// Folders of backup files: listing them newest first, the date in a backup's
// name, and the two pruning policies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;

// Entries whose extension is exactly "ovyedek", file names descending. A
// folder that does not exist lists as empty; one that cannot be listed is
// backup_not_readable.
Result<std::vector<std::filesystem::path>> list_backup_files(const std::filesystem::path& folder);

// The date in the ten characters after "Orvanta_", when there is one.
std::optional<Date> backup_file_date(const std::filesystem::path& path);

// The newest of the files (listed newest first) that is not dated after
// `today`; a name without a date counts as not after. A file dated in the
// future was written while the clock ran ahead: it is kept like any other, but
// it tells nothing about when the last backup was taken.
std::optional<std::size_t> newest_up_to(const std::vector<std::filesystem::path>& files, Date today);

// Keeps the five newest files and the newest one that reads as a backup;
// returns how many files were deleted.
Result<std::uint64_t> trim_backup_folder(const std::filesystem::path& folder);

// Deletes files older than `keep_days` (0: no age limit) and files that do
// not fit into `max_total_bytes` (0: no size limit), counted from the newest;
// the newest file, the newest not dated after today and the newest valid
// backup always stay. `today` is a UTC day, as the dates in the names are.
Result<std::uint64_t> prune_backups(const std::filesystem::path& folder, std::uint64_t max_total_bytes,
                                    std::uint32_t keep_days, Date today);

// Backs up a database about to be migrated (reason "pre-migration") or first
// run by a new program version ("pre-update") into backups/pre-migration,
// then trims that folder (a failed trim is ignored). Returns the new file.
Result<std::filesystem::path> take_pre_migration_backup(Connection& connection,
                                                        const std::filesystem::path& data_folder,
                                                        std::string_view reason, std::string_view app_version,
                                                        const Clock& clock = system_clock());

}  // namespace ov
