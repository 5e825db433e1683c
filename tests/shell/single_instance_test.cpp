// The single-instance guard: the first start runs, a second one reaches it
// and ends, and the guard is free again once the first has gone.
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using std::chrono::milliseconds;
using testing::ScopedEnv;
using testing::TempDir;

TEST(SingleInstance, SecondStartReachesTheFirstAndEnds) {
  TempDir dir;
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first) << first.error().one_line();
  EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
  ASSERT_GE(first->listen_fd(), 0);
  EXPECT_EQ(first->take_requests(), 0);

  auto second = SingleInstance::acquire(dir.path(), "app", milliseconds(500));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(second->listen_fd(), -1);
  EXPECT_EQ(first->take_requests(), 1);
  EXPECT_EQ(first->take_requests(), 0);  // answered once

  // Two more starts while the first still runs: both are seen.
  auto third = SingleInstance::acquire(dir.path(), "app", milliseconds(500));
  auto fourth = SingleInstance::acquire(dir.path(), "app", milliseconds(500));
  ASSERT_TRUE(third && fourth);
  EXPECT_TRUE(third->delivered() && fourth->delivered());
  EXPECT_EQ(first->take_requests(), 2);
}

TEST(SingleInstance, GuardIsFreeAgainAfterTheFirstEnds) {
  TempDir dir;
  {
    auto first = SingleInstance::acquire(dir.path(), "app");
    ASSERT_TRUE(first);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "app.sock"));
  auto next = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->role(), SingleInstance::Role::Primary);
}

TEST(SingleInstance, MovedGuardKeepsTheLock) {
  TempDir dir;
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first);
  SingleInstance moved = std::move(*first);
  auto second = SingleInstance::acquire(dir.path(), "app", milliseconds(500));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_EQ(moved.take_requests(), 1);
}

TEST(SingleInstance, StaleSocketFileOfACrashedRunIsReplaced) {
  TempDir dir;
  std::ofstream(dir / "app.sock") << "left behind";
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first);
  ASSERT_GE(first->listen_fd(), 0);
  auto second = SingleInstance::acquire(dir.path(), "app", milliseconds(500));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(first->take_requests(), 1);
}

TEST(SingleInstance, ConnectionThatSendsNothingAsksForNothing) {
  TempDir dir;
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (dir / "app.sock").string();
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::write(fd, "hello\n", 6), 6);
  ::close(fd);
  EXPECT_EQ(first->take_requests(), 0);
}

TEST(SingleInstance, SecondStartEndsEvenWhenTheFirstCannotBeReached) {
  TempDir dir;
  // A socket path beyond the kernel's limit: the lock still holds, but
  // nobody listens, so the second start gives up after its patience.
  const std::filesystem::path deep = dir / std::string(120, 'd');
  auto first = SingleInstance::acquire(deep, "app");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
  EXPECT_EQ(first->listen_fd(), -1);
  auto second = SingleInstance::acquire(deep, "app", milliseconds(100));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_FALSE(second->delivered());
}

TEST(SingleInstance, LockFolderThatCannotBeMadeFails) {
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  auto guard = SingleInstance::acquire(dir / "file" / "sub", "app");
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error().code, "single_instance_failed");
}

TEST(SingleInstance, NamesFollowTheDataFolder) {
  TempDir dir;
  const std::string name = single_instance_name(dir.path());
  EXPECT_TRUE(name.starts_with("orvanta-"));
  EXPECT_EQ(name.size(), 8u + 16u);
  struct Case { std::filesystem::path other; bool same; };
  const Case cases[] = {
      {dir.path() / "", true},
      {dir.path() / "x" / "..", true},
      {dir.path() / ".", true},
      {dir.path() / "other", false},
  };
  for (const Case& c : cases) EXPECT_EQ(single_instance_name(c.other) == name, c.same) << c.other;
}

std::string own_folder_name() { return "orvanta-" + std::to_string(::geteuid()); }

TEST(SingleInstance, FolderIsTheRuntimeFolderElseThePrivateTemporaryOne) {
  TempDir tmp;
  const std::string tmp_text = tmp.path().string();
  const std::string long_runtime = "/run/" + std::string(90, 'r');
  struct Case {
    const char* runtime;
    std::filesystem::path want;
  };
  const Case cases[] = {
      {"/run/user/1000", "/run/user/1000"},
      {"relative/dir", tmp.path() / own_folder_name()},
      {"", tmp.path() / own_folder_name()},
      {nullptr, tmp.path() / own_folder_name()},
      // No room for the socket's name behind it.
      {long_runtime.c_str(), tmp.path() / own_folder_name()},
  };
  ScopedEnv tmpdir("TMPDIR", tmp_text.c_str());
  for (const Case& c : cases) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(single_instance_folder("/data"), c.want) << (c.runtime ? c.runtime : "(unset)");
  }
}

TEST(SingleInstance, DeepDataFolderStillReachesTheRunningWindow) {
  TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::filesystem::path data = tmp / std::string(100, 'a') / std::string(100, 'b');
  const std::filesystem::path folder = single_instance_folder(data);
  EXPECT_EQ(folder, tmp.path() / own_folder_name());
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto first = SingleInstance::acquire(folder, single_instance_name(data));
  ASSERT_TRUE(first) << first.error().one_line();
  ASSERT_GE(first->listen_fd(), 0);
  auto second = SingleInstance::acquire(single_instance_folder(data), single_instance_name(data), milliseconds(500));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(first->take_requests(), 1);
}

TEST(SingleInstance, PrivateTemporaryFolderIsTightenedOrRefused) {
  TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const std::filesystem::path own = tmp / own_folder_name();
  {
    // Left open by an earlier run under another umask: closed to others again.
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    EXPECT_EQ(single_instance_folder("/data"), own);
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove(own);
  }
  {
    // A link in its place could lead anywhere: the data folder serves instead.
    std::filesystem::create_directory(tmp / "elsewhere");
    std::filesystem::create_directory_symlink(tmp / "elsewhere", own);
    EXPECT_EQ(single_instance_folder("/data"), "/data");
  }
}

}  // namespace
}  // namespace ov
