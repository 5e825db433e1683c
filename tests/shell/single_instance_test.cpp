// The single-instance guard: the first start runs, a second one reaches it
// and ends once it has shown its window, waits for the lock when it cannot
// (it is closing), and the guard is free again once the first has gone.
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using std::chrono::milliseconds;
using testing::ScopedEnv;
using testing::TempDir;

// Short waits for a start that must give up; for a start that must succeed,
// bounds only so that one that never does fails instead of hanging.
SingleInstance::Patience patience(milliseconds listen, milliseconds closing = milliseconds(120000)) {
  return SingleInstance::Patience{listen, milliseconds(60000), closing};
}

// The running side as its main loop answers second starts, on a thread of
// its own, with its window shown or not as `shows` says.
class Answering {
 public:
  Answering(SingleInstance& guard, bool shows) : guard_(guard), shows_(shows) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        pollfd p{guard_.listen_fd(), POLLIN, 0};
        // Counted before the answer goes out: the second start may look the moment it has it.
        if (::poll(&p, 1, 20) > 0) guard_.take_requests([this] {
          ++asked_;
          return shows_.load();
        });
      }
    });
  }
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;
  ~Answering() {
    stop_.store(true);
    thread_.join();
  }
  int asked() const { return asked_.load(); }
  // Waits until `n` requests came in; bounded only so that requests that never come fail.
  bool until_asked(int n) const {
    for (int i = 0; i < 6000 && asked_.load() < n; ++i) std::this_thread::sleep_for(milliseconds(10));
    return asked_.load() >= n;
  }

 private:
  SingleInstance& guard_;
  std::atomic<bool> shows_;
  std::atomic<bool> stop_{false};
  std::atomic<int> asked_{0};
  std::thread thread_;
};

std::future<Result<SingleInstance>> start_beside(const std::filesystem::path& folder,
                                                 SingleInstance::Patience p = patience(milliseconds(2000))) {
  return std::async(std::launch::async, [folder, p] { return SingleInstance::acquire(folder, "app", p); });
}

TEST(SingleInstance, SecondStartReachesTheFirstAndEnds) {
  TempDir dir;
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first) << first.error().one_line();
  EXPECT_EQ(first->role(), SingleInstance::Role::Primary);
  EXPECT_FALSE(first->waited());
  ASSERT_GE(first->listen_fd(), 0);
  EXPECT_EQ(first->take_requests([] { return true; }), 0);

  Answering running(*first, true);
  auto second = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(500)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(second->listen_fd(), -1);
  EXPECT_EQ(running.asked(), 1);

  // Two more starts while the first still runs: both are seen.
  auto third = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(500)));
  auto fourth = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(500)));
  ASSERT_TRUE(third && fourth);
  EXPECT_TRUE(third->delivered() && fourth->delivered());
  EXPECT_EQ(running.asked(), 3);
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
  Answering running(moved, true);
  auto second = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(500)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_EQ(running.asked(), 1);
}

TEST(SingleInstance, StaleSocketFileOfACrashedRunIsReplaced) {
  TempDir dir;
  std::ofstream(dir / "app.sock") << "left behind";
  auto first = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(first);
  ASSERT_GE(first->listen_fd(), 0);
  Answering running(*first, true);
  auto second = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(500)));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(running.asked(), 1);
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
  bool shown = false;
  EXPECT_EQ(first->take_requests([&] { return shown = true; }), 0);
  EXPECT_FALSE(shown) << "a request that was not one brought the window forward";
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
  auto second = SingleInstance::acquire(deep, "app", patience(milliseconds(100)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_FALSE(second->delivered());
}

TEST(SingleInstance, StartBesideAClosingOneWaitsForTheLockAndRuns) {
  TempDir dir;
  auto acquired = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(acquired);
  std::optional<SingleInstance> first(std::move(*acquired));
  std::atomic<bool> released{false};
  std::optional<Answering> closing(std::in_place, *first, false);
  auto second = std::async(std::launch::async, [&] {
    auto got = SingleInstance::acquire(dir.path(), "app", patience(milliseconds(2000)));
    return std::pair(std::move(got), released.load());
  });
  ASSERT_TRUE(closing->until_asked(1)) << "the second start never asked";
  // It keeps asking while it waits; the closing one keeps saying it cannot.
  EXPECT_TRUE(closing->until_asked(2));
  EXPECT_NE(second.wait_for(milliseconds(0)), std::future_status::ready) << "it ran beside the closing one";
  closing.reset();
  released.store(true);
  first.reset();  // the first ends and lets go

  auto [got, after_release] = second.get();
  ASSERT_TRUE(got) << got.error().one_line();
  EXPECT_EQ(got->role(), SingleInstance::Role::Primary);
  EXPECT_TRUE(got->waited());
  EXPECT_GE(got->listen_fd(), 0);
  EXPECT_TRUE(after_release) << "the lock was taken while the first still held it";
}

TEST(SingleInstance, StartsWaitingBesideAClosingOneEndUpOneRunningOneShown) {
  TempDir dir;
  auto acquired = SingleInstance::acquire(dir.path(), "app");
  ASSERT_TRUE(acquired);
  std::optional<SingleInstance> first(std::move(*acquired));
  std::optional<Answering> closing(std::in_place, *first, false);
  auto a = start_beside(dir.path());
  auto b = start_beside(dir.path());
  ASSERT_TRUE(closing->until_asked(2));
  closing.reset();
  first.reset();

  // One of them takes the lock; the other reaches it and ends once its window is shown.
  std::future<Result<SingleInstance>>* runs = nullptr;
  for (int i = 0; i < 12000 && !runs; ++i) {
    if (a.wait_for(milliseconds(5)) == std::future_status::ready) runs = &a;
    else if (b.wait_for(milliseconds(5)) == std::future_status::ready) runs = &b;
  }
  ASSERT_NE(runs, nullptr) << "neither start took the lock";
  auto running = runs->get();
  ASSERT_TRUE(running) << running.error().one_line();
  ASSERT_EQ(running->role(), SingleInstance::Role::Primary);
  Answering shown(*running, true);
  auto other = (runs == &a ? b : a).get();
  ASSERT_TRUE(other) << other.error().one_line();
  EXPECT_EQ(other->role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(other->delivered());
}

TEST(SingleInstance, StartGivesUpWhenTheOneThatCannotShowNeverLetsGo) {
  struct Case {
    const char* what;
    bool answers;  // says it cannot show, or says nothing at all
  };
  const Case cases[] = {
      {"closing", true},
      {"silent", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto first = SingleInstance::acquire(dir.path(), "app");
    ASSERT_TRUE(first);
    std::optional<Answering> closing;
    if (c.answers) closing.emplace(*first, false);
    auto second = SingleInstance::acquire(dir.path(), "app",
                                          SingleInstance::Patience{milliseconds(100), milliseconds(100), milliseconds(300)});
    ASSERT_FALSE(second) << c.what;
    EXPECT_EQ(second.error().code, "single_instance_busy") << c.what;
  }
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
  Answering running(*first, true);
  auto second = SingleInstance::acquire(single_instance_folder(data), single_instance_name(data),
                                        patience(milliseconds(500)));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second->delivered());
  EXPECT_EQ(running.asked(), 1);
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
