// Start-up and shut-down as the window and the test host run them.
#include "shell/app/startup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::ScopedEnv;
using testing::TempDir;

// A session that ends as soon as it started: the backup thread's first pass
// runs at once, and it must never come after the close.
TEST(ShutDown, BackupThreadStopsBeforeTheDatabaseCloses) {
  TempDir dir;
  ScopedEnv folder("DIZERUR_EDER_ARIVOZE", dir.path().c_str());
  CaptureLog log;
  constexpr int kSessions = 40;
  for (int i = 0; i < kSessions; ++i) {
    auto app = setup_application(StartupOptions{});
    ASSERT_TRUE(app) << app.error().one_line();
    ASSERT_TRUE(app->backup_worker.joinable());
    shut_down(*app);
    EXPECT_FALSE(app->backup_worker.joinable());
    EXPECT_FALSE(app->state->database.lock().slot().connection.has_value());
  }
  for (const auto& record : log.matching(LogLevel::Warn, "otomatik yedek alınamadı")) {
    ADD_FAILURE() << "a backup pass ran after the close: " << record.field("code");
  }
  EXPECT_EQ(log.count(LogLevel::Info, "uygulama kapandı"), static_cast<std::size_t>(kSessions));
}

// What a process that was killed halfway left in the data folder is gone
// once the next one has started: verification copies of processes that
// ended, and a restore's incoming and replaced files.
TEST(StartUp, RemovesWhatAnEndedProcessLeftInTheDataFolder) {
  TempDir dir;
  ScopedEnv folder("DIZERUR_EDER_ARIVOZE", dir.path().c_str());
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string copy = ".dogrula-" + std::to_string(ended) + "-2026-03-01_084510.db";
  const std::vector<std::string> left = {copy, copy + "-wal", copy + "-shm", "orvanta.db.incoming",
                                         "orvanta.db.incoming-journal", "orvanta.db.replaced"};
  for (const std::string& name : left) std::ofstream(data / name) << "x";
  std::ofstream(data / "notlar.txt") << "x";

  StartupOptions options;
  options.start_backup_worker = false;
  auto app = setup_application(options);
  ASSERT_TRUE(app) << app.error().one_line();
  for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(data / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(data / "notlar.txt"));
  EXPECT_TRUE(app->state->database.lock().connection().has_value());
  shut_down(*app);
}

}  // namespace
}  // namespace ov
