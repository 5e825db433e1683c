// Opening the application's database into the slot, and the lock flag that follows its data.
#include "shell/database_opening.h"

#include <chrono>

#include "core/log.h"
#include "shell/app/identity.h"
#include "shell/lock/app_lock.h"
#include "storage/backup/startup_hooks.h"

namespace ov {
namespace {

constexpr std::string_view kStateModule = "orvanta_lib::state";

// About as long as start-up waits for the memory to make its state.
constexpr FaultRetries kPatience{20, std::chrono::milliseconds(100)};

}  // namespace

AppDatabaseOpening open_app_database_patiently(const std::filesystem::path& data_dir, std::string_view version) {
  return open_app_database_riding_out_faults(data_dir, version, pre_migration_backup_hooks(), kPatience);
}

bool opened_data_locked(Connection& c) {
  // Unreadable counts as locked, but a passing fault must not lock out the
  // owner of data that has no password: the read is tried again first.
  constexpr int kTries = 4;
  for (int tried = 1;; ++tried) {
    try {
      auto stored = lock_password_stored(c);
      if (stored) return *stored;
    } catch (...) {
      log_contained_fault(kStateModule, "kilit ayarı okunamadı");
    }
    if (tried == kTries) return true;
  }
}

Result<Connection*> command_connection(AppState& state, SharedDatabase::Guard& guard, bool guarded) {
  if (guard.open_due_again()) {
    AppDatabaseOpening again =
        open_app_database_riding_out_faults(state.data_dir, kAppVersionText, pre_migration_backup_hooks(), {});
    if (again.opened) {
      const bool locked = opened_data_locked(again.opened->connection);
      guard.store_opening(std::move(again.opened->connection), false);
      state.locked.store(locked);
      if (guarded && locked) return fail(AppError::business_rule("app_locked"));
    } else {
      log_error(kStateModule, "veritabanı açılamadı", {{"code", again.opened.error().code}});
      guard.store_opening(fail(std::move(again.opened).error()), again.faulted);
    }
  }
  return guard.connection();
}

}  // namespace ov
