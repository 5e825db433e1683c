// Verification copies: claims of one second apart, and the sweep that removes
// the copies whose process is gone while it leaves those still being checked.
#include "storage/backup/verification_copies.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "backup_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/restore.h"

namespace ov {
namespace {

using namespace ov::testing;

// "YYYY-MM-DD_HHMMSS" in UTC, as file_timestamp writes it.
std::string stamp_at(std::time_t at) {
  std::tm tm{};
  gmtime_r(&at, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &tm);
  return text;
}

std::string copy_name(pid_t pid, const std::string& stamp, std::string_view rest = ".db") {
  return ".dogrula-" + std::to_string(pid) + "-" + stamp + std::string(rest);
}

// A process that lives until the test ends it.
struct LiveProcess {
  pid_t pid = ::fork();
  LiveProcess() {
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~LiveProcess() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// The identifier of a process that has ended.
pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(VerificationCopies, TheSweepRemovesOnlyCopiesWhoseProcessIsGone) {
  TempDir dir;
  const LiveProcess live;
  const std::string now = stamp_at(std::time(nullptr));
  const pid_t self = ::getpid();
  const VerificationCopy claimed(dir.path(), now);
  write_bytes(claimed.path(), as_span("x"));
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {copy_name(ended_process(), now), false},
      {copy_name(ended_process(), now, ".db-wal"), false},
      {copy_name(ended_process(), now, "-2.db-journal"), false},
      // Another process that is still checking it.
      {copy_name(live.pid, now), true},
      {copy_name(live.pid, now, ".db-shm"), true},
      // The identifier went to a process that started long after the copy was named.
      {copy_name(live.pid, "2001-01-01_000000"), false},
      // This process's own copy that it no longer claims: left by an earlier
      // process that had the same identifier.
      {copy_name(self, "2001-01-01_000000"), false},
      {copy_name(self, now, "-7.db"), false},
      // Names that are no verification copy.
      {".dogrula-abc-" + now + ".db", true},
      {copy_name(self, "2026-03-01", ".db"), true},
      {copy_name(ended_process(), now, ".db.eski"), true},
      {copy_name(ended_process(), now, ".txt"), true},
      {"dogrula-1-" + now + ".db", true},
  };
  for (const Case& c : cases) write_bytes(dir / c.name, as_span("x"));
  sweep_verification_copies(dir.path());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::exists(claimed.path()));  // claimed by this process: still in use
}

TEST(VerificationCopies, ClaimsOfOneSecondGetTheirOwnNamesAndTakeTheirFilesWithThem) {
  TempDir dir;
  fs::path first_path;
  {
    const VerificationCopy first(dir.path(), "2026-03-01_084510");
    const VerificationCopy second(dir.path(), "2026-03-01_084510");
    first_path = first.path();
    EXPECT_EQ(first.path().filename(), copy_name(::getpid(), "2026-03-01_084510"));
    EXPECT_EQ(second.path().filename(), copy_name(::getpid(), "2026-03-01_084510", "-2.db"));
    for (const fs::path& p : {first.path(), second.path()}) {
      write_bytes(p, as_span("x"));
      write_bytes(fs::path(p.native() + "-wal"), as_span("x"));
    }
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  // The name is free again.
  const VerificationCopy again(dir.path(), "2026-03-01_084510");
  EXPECT_EQ(again.path(), first_path);
}

// The check of a picked backup removes what ended processes left in its
// folder before it writes its own copy, and leaves nothing of its own.
TEST(VerificationCopies, VerifyingABackupSweepsFirstAndLeavesNoCopy) {
  BackupFixture fx;
  auto backup = create_backup(fx.connection(), fx.dir / "yedekler", "manual", "0.1.0", fx.clock);
  ASSERT_TRUE(backup.has_value());
  const fs::path data = database_file_path(fx.data).parent_path();
  const std::string stale = copy_name(ended_process(), stamp_at(std::time(nullptr)));
  write_bytes(data / stale, as_span("x"));
  write_bytes(data / (stale + "-wal"), as_span("x"));
  ASSERT_TRUE(verify_backup_file(fx.data, backup->path, fx.clock).has_value());
  EXPECT_EQ(names_in(data), (std::vector<std::string>{"orvanta.db", "orvanta.db-shm", "orvanta.db-wal"}));
}

}  // namespace
}  // namespace ov
