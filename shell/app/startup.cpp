// Start-up and the exit close: every failure after the data folder is chosen
// is reported and start-up goes on, so that the window always opens.
#include "shell/app/startup.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "core/contain_faults.h"
#include "core/log.h"
#include "shell/logging/daily_log.h"
#include "shell/app/identity.h"
#include "shell/database_opening.h"
#include "storage/backup/auto_backup.h"
#include "storage/backup/backup_folder.h"
#include "storage/backup/backup_settings.h"
#include "storage/backup/restore.h"
#include "storage/backup/verification_copies.h"
#include "storage/data_dir.h"
#include "storage/repo/books.h"
#include "storage/settings.h"
#include "storage/startup_open.h"

namespace ov {
namespace {

constexpr std::string_view kModule = "orvanta_lib";

enum class VersionOutcome { Nothing, BackedUp };

Result<VersionOutcome> version_step(Connection& c, const std::filesystem::path& data_folder,
                                    const std::string& version, bool took_pre_migration) {
  auto stored = OV_TRY(get_setting(c, "app.version"));
  if (stored && *stored == version) return VersionOutcome::Nothing;
  VersionOutcome outcome = VersionOutcome::Nothing;
  if (stored && !took_pre_migration) {
    auto books = OV_TRY(list_books(c));
    if (!books.empty()) {
      auto folder = pre_migration_backup_folder(data_folder);
      auto backup = create_backup(c, folder, "pre-update", version);
      if (!backup) {
        record_backup_failure(c, backup.error().code);
        return fail(std::move(backup).error());
      }
      (void)trim_backup_folder(folder);
      outcome = VersionOutcome::BackedUp;
    }
  }
  OV_TRY(set_setting(c, "app.version", version));
  return outcome;
}

}  // namespace

std::optional<std::filesystem::path> xdg_data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share";
}

Result<std::filesystem::path> choose_data_folder(const StartupOptions& options) {
  const char* env = std::getenv("DIZERUR_EDER_ARIVOZE");
  if (env && *env) return std::filesystem::path(env);
  std::optional<std::filesystem::path> base = options.local_data_folder ? options.local_data_folder() : xdg_data_home();
  if (!base) return fail(AppError::environment("data_dir_unresolved"));
  return *base / std::string(kAppIdentifier);
}

namespace {

// The state has to exist for the application to run at all. It is made with
// an empty slot, tried again for a few seconds should memory run out (a
// start-up would rather wait for memory than fail), and given the slot only
// once it stands, so that no try can lose the connection.
std::unique_ptr<AppState> make_state(const std::filesystem::path& data_dir) {
  constexpr int kTries = 60;
  for (int tried = 1;; ++tried) {
    try {
      return std::make_unique<AppState>(data_dir, DatabaseSlot{});
    } catch (...) {
      if (tried == kTries) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// What a process that ended early left in the data folder: verification
// copies and a restore's files, each as large as the database. Never fails.
void sweep_leftovers(const std::filesystem::path& data_dir) noexcept {
  try {
    sweep_verification_copies(database_file_path(data_dir).parent_path());
  } catch (...) {
  }
  sweep_restore_leftovers(data_dir);
}

Result<StartedApp> start_application(const StartupOptions& options) {
  auto data_dir = OV_TRY(choose_data_folder(options));

  // Neither the layout nor the log may stop start-up, a fault in them
  // included. The lines are written piece by piece: one that needed memory
  // would itself end start-up when memory is short.
  std::unique_ptr<LogGuard> log_guard;
  bool laid_out = false;
  try {
    const Status layout = prepare_data_folder(data_dir);
    laid_out = layout.has_value();
    if (!layout)
      std::cerr << "günlük başlatılamadı: " << kind_name(layout.error().kind) << ": " << layout.error().code << "\n";
  } catch (...) {
    // A fault (memory ran out) is told as what it is: a folder that could
    // not be written would send the user to its permissions.
    std::cerr << "günlük başlatılamadı: " << current_exception_text() << "\n";
  }
  if (laid_out && options.start_logging) {
    try {
      log_guard = options.start_logging(data_dir / "logs");
    } catch (...) {
      std::cerr << "günlük dosyası açılamadı: " << current_exception_text() << "\n";
    }
  }

  log_info(kModule, "uygulama başladı", {{"version", options.version}});

  DatabaseSlot slot;
  bool locked = false;
  sweep_leftovers(data_dir);
  AppDatabaseOpening opening = open_app_database_patiently(data_dir, options.version);
  Result<OpenedDatabase>& opened = opening.opened;
  if (opened) {
    if (opened->from_version != opened->to_version) {
      log_info(kModule, "şema güncellendi",
               {{"from", std::to_string(opened->from_version)},
                {"to", std::to_string(opened->to_version)},
                {"backup", opened->pre_migration_backup ? "true" : "false"}});
    }
    Connection& c = opened->connection;
    // A fault in the step is one of its failures: the version stays as it
    // was, and the next start tries again.
    auto step = contain_faults(kModule, "sürüm adımı iç hatayla bitti", ErrorKind::Unexpected, "unexpected", [&] {
      return version_step(c, data_dir, options.version, opened->pre_migration_backup.has_value());
    });
    if (!step) {
      log_warn(kModule, "güncelleme sonrası yedek alınamadı", {{"code", step.error().code}});
    } else if (*step == VersionOutcome::BackedUp) {
      log_info(kModule, "güncelleme sonrası yedek alındı");
    }
    locked = opened_data_locked(c);
    slot.connection = std::move(opened->connection);
  } else {
    log_error(kModule, "veritabanı açılamadı", {{"code", opened.error().code}});
    slot.open_error = std::move(opened).error();
    slot.open_again = opening.faulted;
  }

  StartedApp app;
  app.state = make_state(data_dir);
  app.state->database.lock().slot() = std::move(slot);
  app.state->locked = locked;
  app.state->log_guard = std::move(log_guard);

  if (options.start_backup_worker) {
    AppState* state = app.state.get();
    AutoBackupOptions backup_options;
    if (options.backup_interval) backup_options.interval = *options.backup_interval;
    auto worker = start_auto_backup_worker([state]() -> BackupHost& { return state->backup_host(); },
                                           options.version, backup_options);
    if (worker) {
      app.backup_worker = std::move(*worker);
    } else {
      log_warn(kModule, "otomatik yedek iş parçacığı başlatılamadı",
               {{"error", worker.error().params.contains("error") ? worker.error().params.at("error")
                                                                  : worker.error().code}});
    }
  }
  return app;
}

}  // namespace

Result<StartedApp> setup_application(const StartupOptions& options) {
  // Everything above contains the faults of the database and of the backup
  // worker's start; what still escapes (no memory for the state itself) ends
  // start-up like a failure to build the application.
  return contain_faults(kModule, "uygulama başlatılamadı", ErrorKind::Unexpected, "startup_failed",
                        [&] { return start_application(options); });
}

void close_database(AppState& state) {
  {
    auto guard = state.database.lock();
    if (!guard.poisoned() && guard.slot().connection) {
      Connection c = std::move(*guard.slot().connection);
      guard.slot().connection.reset();
      // A fault while closing (no memory for the failure's text) still
      // closes it: the connection is gone with the call either way.
      try {
        if (auto closed = checkpoint_wal(std::move(c)); !closed)
          log_error("orvanta_lib::state", "veritabanı kapatılamadı", {{"code", closed.error().code}});
      } catch (...) {
        log_contained_fault("orvanta_lib::state", "veritabanı kapatılamadı");
      }
    }
  }
  log_info(kModule, "uygulama kapandı");
  // The writer thread is never stopped; without this the last lines could be lost at exit.
  flush_log(std::chrono::milliseconds(1000));
}

void shut_down(StartedApp& app) {
  if (app.backup_worker.joinable()) {
    app.backup_worker.request_stop();
    app.backup_worker.join();
  }
  close_database(*app.state);
}

}  // namespace ov
