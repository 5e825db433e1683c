// The data folder's layout, its creation, the backup folders inside it, and
// the test for a path that a cloud-sync client mirrors.
#pragma once

#include <filesystem>

#include "core/error.h"

namespace ov {

// Creates data, attachments, backups/auto, backups/pre-migration,
// backups/pre-restore and logs, in that order, each private to the user;
// `data_dir_not_writable` {path}. A data folder that others may read is
// first made private with everything the application keeps in it.
Status prepare_data_folder(const std::filesystem::path& data_folder);

// data/orvanta.db under the data folder.
std::filesystem::path database_file_path(const std::filesystem::path& data_folder);
// backups/auto under the data folder.
std::filesystem::path default_backup_folder(const std::filesystem::path& data_folder);
// backups/pre-migration under the data folder.
std::filesystem::path pre_migration_backup_folder(const std::filesystem::path& data_folder);

// True when a component of the path names a cloud-sync folder (OneDrive, Dropbox, ...).
bool looks_cloud_synced(const std::filesystem::path& path);

}  // namespace ov
