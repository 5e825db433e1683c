// The automatic backup worker: a pass checks whether a backup is due under
// the user's settings and takes it; the loop runs a pass at once and then one
// an hour after the end of each pass, logging only after the mutex is free.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"
#include "storage/db_slot.h"

namespace ov {

class Connection;

enum class PassResult { done, nothing_to_do, failed };

struct PassOutcome {
  PassResult result = PassResult::nothing_to_do;
  std::optional<AppError> error;  // set when failed
};

inline constexpr std::chrono::seconds kAutoBackupInterval{3600};
inline constexpr std::string_view kAutoBackupThreadName = "otomatik-yedek";

// Whether the newest backup in the folder not dated after `today` is at least
// `frequency_days` old by the date in its name; an unreadable folder, one with
// no such file or a newest file without a date makes a backup due.
bool backup_due(const std::filesystem::path& folder, std::uint32_t frequency_days, Date today);

// One pass, holding the database mutex from start to end.
PassOutcome run_auto_backup_pass(BackupHost& host, std::string_view app_version,
                                 const Clock& clock = system_clock());

// Writes the pass's log line: INFO when done, WARN with the code when failed.
void log_pass_outcome(const PassOutcome& outcome);

struct AutoBackupOptions {
  std::chrono::milliseconds interval = kAutoBackupInterval;
  const Clock* clock = &system_clock();
};

// Finds the application state afresh at each pass.
using BackupHostLookup = std::function<BackupHost&()>;

// The thread's body: passes until a stop is requested (the application never
// asks; tests do).
void auto_backup_loop(const BackupHostLookup& find_host, const std::string& app_version,
                      const AutoBackupOptions& options, std::stop_token stop);

// Starts the thread "otomatik-yedek". A thread that cannot be started gives
// thread_start_failed (Environment) with the system's text as `error`.
Result<std::jthread> start_auto_backup_worker(BackupHostLookup find_host, std::string app_version,
                                              AutoBackupOptions options = {});

}  // namespace ov
