#include "shell/logging/daily_log.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <fstream>
#include <new>
#include <thread>
#include <sstream>

#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// 2025-03-07T09:05:03.123456Z
constexpr FileTime kMoment = kUnixEpochFileTime + (1741338303LL * 1'000'000 + 123'456) * 10;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogLine, ExactFormat) {
  struct Case { LogRecord record; const char* line; };
  const Case cases[] = {
      {{LogLevel::Warn, "orvanta_lib::commands", "komut başarısız",
        {{"command", "add_transaction", true}, {"code", "period_locked"}}},
       "2025-03-07T09:05:03.123456Z  WARN orvanta_lib::commands: komut başarısız command=\"add_transaction\" "
       "code=period_locked\n"},
      {{LogLevel::Info, "orvanta_lib", "şema güncellendi", {{"from", "0"}, {"to", "8"}, {"backup", "false"}}},
       "2025-03-07T09:05:03.123456Z  INFO orvanta_lib: şema güncellendi from=0 to=8 backup=false\n"},
      {{LogLevel::Error, "ov_storage::db", "veritabanı açılamadı", {{"note", "a \"b\"\n", true}}},
       "2025-03-07T09:05:03.123456Z ERROR ov_storage::db: veritabanı açılamadı note=\"a \\\"b\\\"\\n\"\n"},
      {{LogLevel::Info, "orvanta_lib", "uygulama kapandı", {}},
       "2025-03-07T09:05:03.123456Z  INFO orvanta_lib: uygulama kapandı\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_log_line(c.record, kMoment), c.line);
  EXPECT_EQ(log_file_name(Date::make(2025, 3, 7).value()), "orvanta.2025-03-07.log");
}

TEST(LogRetention, KeepsThirteenNewestByAgeBeforeTodaysFile) {
  testing::TempDir dir;
  // Names say nothing about age: the oldest file by time has the newest name.
  for (int i = 0; i < 20; ++i) {
    auto p = dir / ("orvanta.2024-01-" + std::to_string(40 - i) + ".log");
    std::ofstream(p) << i;
    struct timeval times[2] = {{1'600'000'000 + i * 1000, 0}, {1'600'000'000 + i * 1000, 0}};
    utimes(p.c_str(), times);  // without birth times, modification time orders them
  }
  std::ofstream(dir / "orvanta.notes.txt") << "x";
  fs::create_directory(dir / "orvanta.dir.log");
  std::string error;
  auto log = FileLog::open(dir.path(), &error, FixedClock(kMoment));
  ASSERT_TRUE(log) << error;
  int logs = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    if (e.is_regular_file() && n.starts_with("orvanta") && n.ends_with("log")) ++logs;
  }
  EXPECT_EQ(logs, 14);
  EXPECT_TRUE(fs::exists(dir / "orvanta.notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "orvanta.dir.log"));
  EXPECT_TRUE(fs::exists(dir / "orvanta.2025-03-07.log"));
}

TEST(FileLog, WritesInOrderFiltersDebugAndDropsWhenFull) {
  testing::TempDir dir;
  FixedClock clock(kMoment);
  std::string error;
  auto log = FileLog::open(dir.path(), &error, clock, /*capacity=*/4);
  ASSERT_TRUE(log);
  log->write({LogLevel::Debug, "m", "hidden", {}});
  // Far more lines than the queue holds, faster than any disk: some are
  // dropped, none blocks, and what is written keeps its order.
  for (int i = 0; i < 5000; ++i) log->write({LogLevel::Info, "m", "line", {{"n", std::to_string(i)}}});
  ASSERT_TRUE(log->flush(std::chrono::seconds(60)));
  std::string text = read_file(dir / "orvanta.2025-03-07.log");
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  std::istringstream lines(text);
  std::string line;
  int count = 0, last = -1;
  while (std::getline(lines, line)) {
    int n = std::stoi(line.substr(line.find("n=") + 2));
    EXPECT_GT(n, last);
    last = n;
    ++count;
  }
  EXPECT_EQ(static_cast<std::uint64_t>(count) + log->dropped(), 5000u);
  EXPECT_GT(log->dropped(), 0u);
}

class SteppingClock final : public Clock {
 public:
  FileTime now() const override { return at.load(); }
  std::atomic<FileTime> at{kMoment};
};

TEST(FileLog, ChangesFileAtUtcMidnight) {
  testing::TempDir dir;
  SteppingClock clock;
  std::string error;
  auto log = FileLog::open(dir.path(), &error, clock);
  ASSERT_TRUE(log);
  log->write({LogLevel::Info, "m", "before", {}});
  ASSERT_TRUE(log->flush(std::chrono::seconds(60)));
  clock.at = kUnixEpochFileTime + 1741392000LL * 10'000'000;  // 2025-03-08T00:00:00Z
  log->write({LogLevel::Info, "m", "after", {}});
  ASSERT_TRUE(log->flush(std::chrono::seconds(60)));
  EXPECT_NE(read_file(dir / "orvanta.2025-03-07.log").find("before"), std::string::npos);
  std::string next = read_file(dir / "orvanta.2025-03-08.log");
  EXPECT_NE(next.find("2025-03-08T00:00:00.000000Z  INFO m: after"), std::string::npos);
}

// Throws when the writer thread reads it, as long as `broken` is set.
class BreakingClock final : public Clock {
 public:
  FileTime now() const override {
    if (broken.load() && std::this_thread::get_id() != caller) throw std::bad_alloc();
    return kMoment;
  }
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> broken{false};
};

TEST(FileLog, AFaultWhileWritingLosesTheLineNotTheWriter) {
  testing::TempDir dir;
  BreakingClock clock;
  std::string error;
  auto log = FileLog::open(dir.path(), &error, clock);
  ASSERT_TRUE(log);
  clock.broken = true;
  log->write({LogLevel::Info, "m", "lost", {}});
  ASSERT_TRUE(log->flush(std::chrono::seconds(60)));
  clock.broken = false;
  log->write({LogLevel::Info, "m", "kept", {}});
  ASSERT_TRUE(log->flush(std::chrono::seconds(60)));
  const std::string text = read_file(dir / "orvanta.2025-03-07.log");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("INFO m: kept"), std::string::npos);
}

TEST(StartLogging, SecondStartIsRefusedAndFirstKeepsWorking) {
  testing::TempDir dir;
  auto guard = start_logging(dir.path());
  ASSERT_TRUE(guard);
  ::testing::internal::CaptureStderr();
  auto second = start_logging(dir / "other");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(second);
  EXPECT_EQ(err, "günlük zaten başlatılmış\n");
  log_info("orvanta_lib", "uygulama kapandı");
  ASSERT_TRUE(flush_log());
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    found = found || read_file(e.path()).find("uygulama kapandı") != std::string::npos;
  EXPECT_TRUE(found);
  guard.reset();
  EXPECT_EQ(set_log_sink(nullptr), nullptr);  // the guard took its sink out
}

TEST(StartLogging, UnwritableFolderReportsAndReturnsNone) {
  testing::TempDir dir;
  std::ofstream(dir / "file") << "x";
  ::testing::internal::CaptureStderr();
  auto guard = start_logging(dir / "file" / "logs");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(guard);
  // The facility may report the unreadable folder first; the refusal is its own line.
  EXPECT_TRUE(err.starts_with("günlük dosyası açılamadı: ") || err.find("\ngünlük dosyası açılamadı: ") != std::string::npos)
      << err;
}

}  // namespace
}  // namespace ov
