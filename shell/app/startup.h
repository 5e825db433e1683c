// The start-up sequence shared by the windowed application and the test host:
// data folder, layout, logging, database, version step, lock state, state and
// the automatic backup thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/error.h"
#include "shell/state.h"

namespace ov {

struct StartupOptions {
  std::string version{"1.0.0"};
  // The platform's local application-data folder (joined with the identifier
  // by start-up); absent when it cannot be resolved, which ends start-up.
  std::function<std::optional<std::filesystem::path>()> local_data_folder;
  // Starts the daily log file in the given folder; returns its guard, or none.
  std::function<std::unique_ptr<LogGuard>(const std::filesystem::path& logs)> start_logging;
  // The automatic backup worker's pass interval (tests shorten it).
  std::optional<std::chrono::milliseconds> backup_interval;
  bool start_backup_worker = true;
};

struct StartedApp {
  std::unique_ptr<AppState> state;
  std::jthread backup_worker;  // not joined by the application; tests stop it
};

// The folder start-up uses: DIZERUR_EDER_ARIVOZE when set and not empty, else
// the local application-data folder joined with the application identifier.
Result<std::filesystem::path> choose_data_folder(const StartupOptions& options);

// The XDG data folder ($XDG_DATA_HOME, else ~/.local/share); absent without HOME.
std::optional<std::filesystem::path> xdg_data_home();

Result<StartedApp> setup_application(const StartupOptions& options);

// Shut-down: closes the database (checkpoint first) unless its mutex is
// poisoned, then logs "uygulama kapandı".
void close_database(AppState& state);

// The whole shut-down: the automatic backup thread stops first (a pass under
// way finishes), so that no pass of it can find the database closed; then
// close_database.
void shut_down(StartedApp& app);

}  // namespace ov
