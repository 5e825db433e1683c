// The single-instance guard: the first start runs, a second one reaches it
// and ends, and the guard is free again once the first has gone.
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace ov {
namespace {

using std::chrono::milliseconds;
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

TEST(SingleInstance, FolderIsTheRuntimeFolderWhenThereIsOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(single_instance_folder("/data"), "/run/user/1000");
  ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(single_instance_folder("/data"), "/data");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(single_instance_folder("/data"), "/data");
  if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

}  // namespace
}  // namespace ov
