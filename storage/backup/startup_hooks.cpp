// Wires create_backup and trim_backup_folder into the start-up opening.
#include "storage/backup/startup_hooks.h"

#include "storage/backup/backup_file.h"
#include "storage/backup/backup_folder.h"

namespace ov {

PreMigrationBackup pre_migration_backup_hooks() {
  return {
      [](Connection& connection, const std::filesystem::path& folder, std::string_view reason,
         std::string_view app_version) -> Result<std::filesystem::path> {
        CreatedBackup created = OV_TRY(create_backup(connection, folder, reason, app_version));
        return std::move(created.path);
      },
      [](const std::filesystem::path& folder) -> Status {
        OV_TRY(trim_backup_folder(folder));
        return {};
      },
  };
}

}  // namespace ov
