// The backup writer and the trim of backups/pre-migration, in the shape that
// opening the application database at start-up takes them.
#pragma once

#include "storage/startup_open.h"

namespace ov {

PreMigrationBackup pre_migration_backup_hooks();

}  // namespace ov
