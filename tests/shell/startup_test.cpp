// Start-up and shut-down as the window and the test host run them.
#include "shell/app/startup.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ov
