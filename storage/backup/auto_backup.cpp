// The automatic backup thread "otomatik-yedek".
#include "storage/backup/auto_backup.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "core/log.h"
#include "storage/backup/backup_folder.h"
#include "storage/backup/backup_settings.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/repo/books.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kLogModule = "ov_storage::backup";
constexpr std::uint64_t kMebibyte = 1'048'576;

PassOutcome failed(AppError error) { return PassOutcome{PassResult::failed, std::move(error)}; }
PassOutcome nothing() { return PassOutcome{PassResult::nothing_to_do, std::nullopt}; }

// Marks the host as writing for as long as it lives.
class WritingMark {
 public:
  explicit WritingMark(BackupHost& host) : host_(host) { host_.writing_backup(true); }
  WritingMark(const WritingMark&) = delete;
  WritingMark& operator=(const WritingMark&) = delete;
  ~WritingMark() { host_.writing_backup(false); }

 private:
  BackupHost& host_;
};

PassOutcome pass_under_lock(BackupHost& host, Connection& connection, std::string_view app_version,
                            const Clock& clock) {
  const fs::path& data_folder = host.data_folder();
  auto today = today_utc(clock);
  if (!today) return failed(std::move(today).error());
  auto settings = read_backup_settings(connection);
  if (!settings) return failed(std::move(settings).error());
  if (!settings->auto_enabled) return nothing();
  auto books = list_books(connection);
  if (!books) return failed(std::move(books).error());
  if (books->empty()) return nothing();  // no backups before the first book exists

  const fs::path folder = effective_backup_folder(*settings, data_folder);
  if (!backup_due(folder, settings->frequency_days, *today)) return nothing();
  const WritingMark writing(host);
  auto created = run_backup(connection, data_folder, app_version, "auto", clock);
  if (created) return PassOutcome{PassResult::done, std::nullopt};

  // The user's folder failed: keep a backup in the default folder meanwhile,
  // without touching the recorded failure, which the user should still see.
  const fs::path fallback = default_backup_folder(data_folder);
  if (settings->location && !same_backup_folder(folder, fallback) &&
      backup_due(fallback, settings->frequency_days, *today)) {
    if (create_backup(connection, fallback, "auto", app_version, clock)) {
      (void)prune_backups(fallback, static_cast<std::uint64_t>(settings->max_total_mb) * kMebibyte,
                          settings->keep_days, *today);
    }
  }
  return failed(std::move(created).error());
}

}  // namespace

bool backup_due(const fs::path& folder, std::uint32_t frequency_days, Date today) {
  auto files = list_backup_files(folder);
  if (!files) return true;
  // A file dated after today stays in the folder but sets no schedule: one
  // start with the clock ahead would otherwise stop every backup until then.
  const auto newest = newest_up_to(*files, today);
  if (!newest) return true;
  auto date = backup_file_date((*files)[*newest]);
  if (!date) return true;
  return days_from_date(today) - days_from_date(*date) >= static_cast<std::int64_t>(frequency_days);
}

PassOutcome run_auto_backup_pass(BackupHost& host, std::string_view app_version, const Clock& clock) {
  auto guard = host.database().lock();
  auto connection = guard.connection();
  if (!connection) return failed(std::move(connection).error());
  return pass_under_lock(host, **connection, app_version, clock);
}

void log_pass_outcome(const PassOutcome& outcome) {
  if (outcome.result == PassResult::done) {
    log_info(kLogModule, "otomatik yedek alındı");
  } else if (outcome.result == PassResult::failed && outcome.error) {
    log_warn(kLogModule, "otomatik yedek alınamadı", {{"code", outcome.error->code}});
  }
}

void auto_backup_loop(const BackupHostLookup& find_host, const std::string& app_version,
                      const AutoBackupOptions& options, std::stop_token stop) {
  std::mutex sleep_mutex;
  std::condition_variable_any wake;
  while (!stop.stop_requested()) {
    try {
      // The pass returns only after its guard has released the database mutex.
      PassOutcome outcome = run_auto_backup_pass(find_host(), app_version, *options.clock);
      log_pass_outcome(outcome);
    } catch (...) {
      // The pass is lost; the database is poisoned only when the fault left
      // it half-done (the guard judged that on the way out). The thread lives
      // on and the next pass runs as any other.
      log_contained_fault(kLogModule, "otomatik yedek iç hatayla bitti");
    }
    std::unique_lock lock(sleep_mutex);
    wake.wait_for(lock, stop, options.interval, [] { return false; });
  }
}

Result<std::jthread> start_auto_backup_worker(BackupHostLookup find_host, std::string app_version,
                                              AutoBackupOptions options) {
  try {
    std::jthread thread([find_host = std::move(find_host), app_version = std::move(app_version),
                         options](std::stop_token stop) {
      // Each pass contains its own faults; this only keeps one in setting
      // the thread up (its wait needs memory) from ending the process.
      try {
        pthread_setname_np(pthread_self(), std::string(kAutoBackupThreadName).c_str());
        auto_backup_loop(find_host, app_version, options, stop);
      } catch (...) {
        log_contained_fault(kLogModule, "otomatik yedek iş parçacığı durdu");
      }
    });
    return thread;
  } catch (...) {
    // No thread, or no memory for one: the application runs without automatic backups.
    return fail(with_param(AppError::environment("thread_start_failed"), "error", current_exception_text()));
  }
}

}  // namespace ov
