// The automatic backup worker: when a backup is due, what one pass does and
// logs, the fallback folder, and that a pass holds the database mutex from
// start to end while the log lines come only after it is released.
#include "storage/backup/auto_backup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

#include "backup_fixture.h"
#include "storage/backup/backup_folder.h"
#include "storage/backup/backup_settings.h"
#include "storage/settings.h"
#include "support/capture_log.h"

namespace ov {
namespace {

using namespace ov::testing;

class MovableClock final : public Clock {
 public:
  explicit MovableClock(std::string_view at) : at_(file_time_of(at)) {}
  FileTime now() const override {
    if (on_read) on_read();
    return at_.load();
  }
  void set(std::string_view at) { at_ = file_time_of(at); }
  std::function<void()> on_read;

 private:
  std::atomic<FileTime> at_;
};

struct TestHost final : BackupHost {
  fs::path data;
  SharedDatabase db;
  TestHost(fs::path folder, DatabaseSlot slot) : data(std::move(folder)), db(std::move(slot)) {}
  const fs::path& data_folder() const override { return data; }
  SharedDatabase& database() override { return db; }
  void writing_backup(bool writing) override { writing_told.push_back(writing); }
  std::vector<bool> writing_told;
};

class AutoBackupTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  std::optional<TestHost> host;
  MovableClock clock{"2026-03-01T08:45:10Z"};
  fs::path auto_folder;

  void SetUp() override {
    DatabaseSlot slot;
    slot.connection = std::move(*fx.conn);
    fx.conn.reset();
    host.emplace(fx.data, std::move(slot));
    auto_folder = default_backup_folder(fx.data);
  }
  Connection& conn() { return *host->db.lock().slot().connection; }
  PassOutcome pass() { return run_auto_backup_pass(*host, "0.1.0", clock); }
};

TEST(BackupDue, FollowsTheNewestNameAndTheFrequency) {
  TempDir dir;
  struct Case {
    std::vector<std::string_view> files;  // none: the folder is empty
    std::uint32_t frequency;
    std::string_view today;
    bool due;
  };
  const Case cases[] = {
      {{}, 1, "2026-03-01", true},
      {{"Orvanta_2026-03-01_084510_auto.ovyedek"}, 1, "2026-03-01", false},
      {{"Orvanta_2026-03-01_084510_auto.ovyedek"}, 1, "2026-03-02", true},
      {{"Orvanta_2026-02-23_000000_auto.ovyedek"}, 7, "2026-03-01", false},
      {{"Orvanta_2026-02-22_000000_auto.ovyedek"}, 7, "2026-03-01", true},
      // A file dated ahead was written while the clock ran ahead: it tells
      // nothing about the last backup, and the files dated up to today decide.
      {{"Orvanta_2026-03-10_000000_auto.ovyedek"}, 1, "2026-03-01", true},
      {{"Orvanta_2026-03-10_000000_auto.ovyedek"}, 1, "2026-03-11", true},
      {{"Orvanta_2029-06-01_000000_auto.ovyedek", "Orvanta_2026-03-01_000000_auto.ovyedek"}, 1, "2026-03-01", false},
      {{"Orvanta_2029-06-01_000000_auto.ovyedek", "Orvanta_2026-02-28_000000_auto.ovyedek"}, 1, "2026-03-01", true},
      {{"Orvanta_2029-06-01_000000_auto.ovyedek", "Orvanta_2026-02-23_000000_auto.ovyedek"}, 7, "2026-03-01", false},
      {{"Orvanta_2026-03-01_084510.ovyedek"}, 1, "2026-03-01", false},  // a manual backup counts
      {{"yedek.ovyedek"}, 30, "2026-03-01", true},                      // no readable date
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path folder = dir / std::to_string(n++);
    fs::create_directories(folder);
    for (auto name : c.files) std::ofstream(folder / name) << "x";
    EXPECT_EQ(backup_due(folder, c.frequency, date_of(c.today)), c.due)
        << (c.files.empty() ? "" : c.files.back()) << " " << c.today;
  }
  EXPECT_TRUE(backup_due(dir / "yok", 1, date_of("2026-03-01")));
}

TEST_F(AutoBackupTest, TheFirstPassTakesADueBackupAndLogsIt) {
  CaptureLog log;
  PassOutcome outcome = pass();
  EXPECT_EQ(outcome.result, PassResult::done);
  EXPECT_EQ(names_in(auto_folder), std::vector<std::string>{"Orvanta_2026-03-01_084510_auto.ovyedek"});
  EXPECT_EQ(host->writing_told, (std::vector<bool>{true, false}));
  log_pass_outcome(outcome);
  EXPECT_EQ(log.count(LogLevel::Info, "otomatik yedek alındı"), 1u);

  clock.set("2026-03-01T20:00:00Z");
  host->writing_told.clear();
  EXPECT_EQ(pass().result, PassResult::nothing_to_do);  // same UTC day
  EXPECT_TRUE(host->writing_told.empty());  // nothing written, nothing told
  clock.set("2026-03-02T00:00:01Z");
  EXPECT_EQ(pass().result, PassResult::done);
  EXPECT_EQ(names_in(auto_folder).size(), 2u);
}

// One start with the clock a year ahead writes a backup dated then. It stays
// (it may hold the only copy of something), but once the clock is right the
// passes back up as usual and the status names the newest real backup.
TEST_F(AutoBackupTest, ABackupDatedAheadNeitherStopsTheScheduleNorCountsAsTheLast) {
  ASSERT_TRUE(set_setting(conn(), "backup.keep_days", "1"));
  const std::string ahead = "Orvanta_2029-06-01_090000_auto.ovyedek";
  struct Step {
    std::string_view at;
    PassResult result;
    std::string_view last;  // the status's last backup after the pass
  };
  const Step steps[] = {
      {"2029-06-01T09:00:00Z", PassResult::done, ahead},  // the start with the clock ahead
      {"2028-03-01T08:00:00Z", PassResult::done, "Orvanta_2028-03-01_080000_auto.ovyedek"},  // corrected
      {"2028-03-01T09:00:00Z", PassResult::nothing_to_do, "Orvanta_2028-03-01_080000_auto.ovyedek"},
      {"2028-03-02T00:30:00Z", PassResult::done, "Orvanta_2028-03-02_003000_auto.ovyedek"},
      {"2028-03-04T10:00:00Z", PassResult::done, "Orvanta_2028-03-04_100000_auto.ovyedek"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    clock.set(s.at);
    EXPECT_EQ(pass().result, s.result);
    auto status = backup_status(conn(), fx.data, clock);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->last_backup_file, s.last);
  }
  // The real backups age out as usual (one day kept); the one dated ahead is never pruned for its date.
  EXPECT_EQ(names_in(auto_folder), (std::vector<std::string>{"Orvanta_2028-03-04_100000_auto.ovyedek", ahead}));
}

TEST_F(AutoBackupTest, NoBookOrAutomaticBackupsOffMeansNothingToDoAndNoLog) {
  ASSERT_TRUE(set_setting(conn(), "backup.auto_enabled", "0"));
  CaptureLog log;
  PassOutcome off = pass();
  EXPECT_EQ(off.result, PassResult::nothing_to_do);
  log_pass_outcome(off);

  // A fresh installation: the schema is there, no book yet.
  TempDir fresh;
  ASSERT_TRUE(prepare_data_folder(fresh.path()).has_value());
  DatabaseSlot slot;
  slot.connection = open_migrated(database_file_path(fresh.path()));
  TestHost empty(fresh.path(), std::move(slot));
  PassOutcome no_book = run_auto_backup_pass(empty, "0.1.0", clock);
  EXPECT_EQ(no_book.result, PassResult::nothing_to_do);
  log_pass_outcome(no_book);

  EXPECT_TRUE(names_in(auto_folder).empty());
  EXPECT_TRUE(names_in(default_backup_folder(fresh.path())).empty());
  EXPECT_TRUE(log.records().empty());
}

TEST(AutoBackupPass, ADatabaseThatIsNotThereFailsWithItsCode) {
  TempDir dir;
  MovableClock clock{"2026-03-01T08:45:10Z"};
  DatabaseSlot failed_open;
  failed_open.open_error = AppError::environment("database_open_failed");
  TestHost not_open(dir.path(), std::move(failed_open));
  TestHost closed(dir.path(), DatabaseSlot{});
  TestHost poisoned(dir.path(), DatabaseSlot{});
  try {
    auto guard = poisoned.db.lock();
    guard.slot();  // a holder that unwinds while it changes the slot
    throw std::runtime_error("holder unwinds");
  } catch (const std::runtime_error&) {
  }

  const std::pair<TestHost*, std::string_view> cases[] = {
      {&not_open, "database_open_failed"}, {&closed, "database_closed"}, {&poisoned, "database_lock_poisoned"}};
  for (const auto& [host, code] : cases) {
    CaptureLog log;
    PassOutcome outcome = run_auto_backup_pass(*host, "0.1.0", clock);
    EXPECT_EQ(outcome.result, PassResult::failed) << code;
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, code);
    log_pass_outcome(outcome);
    auto warned = log.matching(LogLevel::Warn, "otomatik yedek alınamadı");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].field("code"), code);
  }
}

TEST_F(AutoBackupTest, AnUnwritableUserFolderFailsRecordsAndFallsBackOncePerDay) {
  write_bytes(fx.dir / "dosya", as_span("x"));  // the user's folder cannot exist below a file
  const fs::path user_folder = fx.dir / "dosya" / "Yedek";
  ASSERT_TRUE(set_setting(conn(), "backup.location", user_folder.string()));

  PassOutcome first = pass();
  EXPECT_EQ(first.result, PassResult::failed);
  EXPECT_EQ(first.error->code, "backup_failed");
  EXPECT_EQ(get_setting(conn(), "backup.last_failure_code").value(), "backup_failed");
  EXPECT_EQ(get_setting(conn(), "backup.last_failure_at").value(), "2026-03-01T08:45:10Z");
  EXPECT_EQ(names_in(auto_folder), std::vector<std::string>{"Orvanta_2026-03-01_084510_auto.ovyedek"});
  // The failed try and the fallback are one stretch of writing.
  EXPECT_EQ(host->writing_told, (std::vector<bool>{true, false}));

  clock.set("2026-03-01T09:45:10Z");
  PassOutcome second = pass();
  EXPECT_EQ(second.result, PassResult::failed);
  EXPECT_EQ(get_setting(conn(), "backup.last_failure_at").value(), "2026-03-01T09:45:10Z");
  EXPECT_EQ(names_in(auto_folder).size(), 1u);  // the default folder is not due again today
}

TEST_F(AutoBackupTest, APassHoldsTheDatabaseMutexThroughoutAndLogsAfterReleasingIt) {
  // Every clock reading happens deep inside the pass (names, manifest,
  // today); each time, another thread must find the mutex taken.
  std::atomic<int> readings = 0;
  std::atomic<int> free_during_pass = 0;
  clock.on_read = [&] {
    ++readings;
    auto other = std::async(std::launch::async, [&] { return host->db.try_lock().has_value(); });
    if (other.get()) ++free_during_pass;
  };

  struct LockProbe final : LogSink {
    SharedDatabase* db = nullptr;
    std::atomic<int> written = 0;
    std::atomic<int> held_while_logging = 0;
    void write(const LogRecord& record) override {
      if (record.message != "otomatik yedek alındı") return;
      ++written;
      auto other = std::async(std::launch::async, [&] { return db->try_lock().has_value(); });
      if (!other.get()) ++held_while_logging;
    }
  } probe;
  probe.db = &host->db;
  LogSink* previous = set_log_sink(&probe);

  AutoBackupOptions options;
  options.interval = std::chrono::hours(1);
  options.clock = &clock;
  auto worker = start_auto_backup_worker([this]() -> BackupHost& { return *host; }, "0.1.0", options);
  ASSERT_TRUE(worker.has_value());
  for (int i = 0; i < 6000 && probe.written == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Named by now, whenever the pass ended: the thread waits out its hour.
  char thread_name[16] = {};
  EXPECT_EQ(pthread_getname_np(worker->native_handle(), thread_name, sizeof thread_name), 0);
  worker->request_stop();
  worker->join();
  set_log_sink(previous);

  EXPECT_STREQ(thread_name, "otomatik-yedek");
  EXPECT_EQ(probe.written, 1);
  EXPECT_EQ(probe.held_while_logging, 0);
  EXPECT_GE(readings, 3);
  EXPECT_EQ(free_during_pass, 0);
  EXPECT_EQ(names_in(auto_folder), std::vector<std::string>{"Orvanta_2026-03-01_084510_auto.ovyedek"});
}

TEST_F(AutoBackupTest, AFaultInsideAPassCostsThatPassAndTheNextOneBacksUp) {
  CaptureLog log;
  std::atomic<bool> thrown = false;
  clock.on_read = [&] {
    if (!thrown.exchange(true)) throw std::bad_alloc();  // the first reading is under the guard
  };
  AutoBackupOptions options;
  options.interval = std::chrono::milliseconds(5);
  options.clock = &clock;
  auto worker = start_auto_backup_worker([this]() -> BackupHost& { return *host; }, "0.1.0", options);
  ASSERT_TRUE(worker.has_value());
  for (int i = 0; i < 6000 && log.count(LogLevel::Info, "otomatik yedek alındı") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  worker->request_stop();
  worker->join();

  const auto faults = log.matching(LogLevel::Error, "otomatik yedek iç hatayla bitti");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].field("error"), "std::bad_alloc");
  // The fault left nothing half-done: the database stays usable, and the
  // next pass took the backup the first one could not.
  EXPECT_EQ(log.count(LogLevel::Warn, "otomatik yedek alınamadı"), 0u);
  EXPECT_EQ(log.count(LogLevel::Info, "otomatik yedek alındı"), 1u);
  EXPECT_EQ(names_in(auto_folder), std::vector<std::string>{"Orvanta_2026-03-01_084510_auto.ovyedek"});
  EXPECT_FALSE(host->db.lock().poisoned());
}

}  // namespace
}  // namespace ov
