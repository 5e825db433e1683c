// The shut-down after a close waits on a thread of its own: the main loop
// goes on meanwhile, so work that ends during the wait is still handed back
// through it, and the loop ends only once the shut-down has. While it waits
// the close can be called off; once the database closes it cannot.
#include "shell/host/closing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/host/main_loop.h"

namespace ov::host {
namespace {

struct LoopRun {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool timed_out = false;
  ~LoopRun() { g_main_loop_unref(loop); }
  // Runs the loop until it is quit, or, should it never be, for two minutes.
  void until_quit() {
    guint guard = g_timeout_add_seconds(120, [](gpointer self) -> gboolean {
      auto* run = static_cast<LoopRun*>(self);
      run->timed_out = true;
      g_main_loop_quit(run->loop);
      return G_SOURCE_REMOVE;
    }, this);
    g_main_loop_run(loop);
    if (!timed_out) g_source_remove(guard);
  }
};

TEST(Closing, TheLoopHandsBackWorkThatEndsWhileTheShutDownWaits) {
  LoopRun run;
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::promise<void> handed_back;  // set on the loop when the work's end came through it
  bool handed_back_in_time = false;
  std::atomic<int> shut_downs{0};
  std::thread::id shut_down_thread;
  bool shut_down_over = false;
  bool quit_after_shut_down = false;
  std::thread work;

  Closing closing(
      [&] {
        // Like the wait behind an import: it waits for the work, whose end
        // passes through the main loop.
        work = std::thread([&] { run_on_main_loop([&] { handed_back.set_value(); }); });
        // Bounded only so that a loop that never hands it back fails instead of hanging.
        handed_back_in_time = handed_back.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
      },
      [&] {
        ++shut_downs;
        shut_down_thread = std::this_thread::get_id();
        shut_down_over = true;
      },
      [&] {
        quit_after_shut_down = shut_down_over;
        g_main_loop_quit(run.loop);
      });
  g_idle_add([](gpointer c) -> gboolean {
    static_cast<Closing*>(c)->begin();
    static_cast<Closing*>(c)->begin();  // a second close while the first runs
    return G_SOURCE_REMOVE;
  }, &closing);
  run.until_quit();
  closing.finish();
  work.join();

  EXPECT_TRUE(handed_back_in_time) << "the work's end did not come through the loop while the shut-down waited";
  EXPECT_FALSE(run.timed_out) << "the loop did not end after the shut-down";
  EXPECT_TRUE(quit_after_shut_down) << "the loop ended before the shut-down did";
  EXPECT_EQ(shut_downs.load(), 1);
  EXPECT_NE(shut_down_thread, loop_thread);
}

TEST(Closing, ALoopThatEndedWithoutACloseStillShutsDown) {
  int settles = 0;
  int shut_downs = 0;
  {
    Closing closing([&] { ++settles; }, [&] { ++shut_downs; }, [] {});
    closing.finish();
    closing.finish();
  }
  EXPECT_EQ(settles, 1);
  EXPECT_EQ(shut_downs, 1);
}

// A piece of work the test lets end.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits for the gate to open; bounded only so that one that never opens fails instead of hanging.
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Runs `step` on the loop now and again until it answers true.
void on_loop_until(std::function<bool()> step) {
  auto* held = new std::function<bool()>(std::move(step));
  g_timeout_add_full(G_PRIORITY_DEFAULT, 5, [](gpointer data) -> gboolean {
    return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }, held, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

TEST(Closing, ACloseCalledOffWhileTheWorkRunsClosesNothingAndALaterOneClosesAsEver) {
  struct Case {
    const char* what;
    bool again_while_waiting;  // closed again before the work ended, or after
  };
  const Case cases[] = {
      {"closed again while the first close still waits", true},
      {"closed again once the work has ended", false},
  };
  for (const Case& c : cases) {
    LoopRun run;
    Gate work;
    std::atomic<int> settles{0};
    std::atomic<int> settled{0};
    std::atomic<int> shut_downs{0};
    std::atomic<int> shut_downs_when_waiting_again{-1};
    bool called_off = false;
    bool closing_after_call_off = true;
    Closing closing(
        [&] {
          if (++settles == 2) shut_downs_when_waiting_again = shut_downs.load();
          work.pass();
          ++settled;
        },
        [&] { ++shut_downs; },
        [&] { g_main_loop_quit(run.loop); });
    on_loop_until([&] {
      closing.begin();
      return true;
    });
    // Called off while the work runs.
    on_loop_until([&] {
      if (settles.load() < 1) return false;
      called_off = closing.call_off();
      closing_after_call_off = closing.closing();
      if (c.again_while_waiting) closing.begin();
      work.open();
      if (!c.again_while_waiting)
        on_loop_until([&] {
          if (settled.load() < 1) return false;
          closing.begin();
          return true;
        });
      return true;
    });
    run.until_quit();
    closing.finish();

    EXPECT_TRUE(called_off) << c.what;
    EXPECT_FALSE(closing_after_call_off) << c.what;
    EXPECT_FALSE(run.timed_out) << c.what << ": the later close did not end the loop";
    EXPECT_EQ(settles.load(), 2) << c.what << ": the later close did not wait for the work again";
    EXPECT_EQ(shut_downs_when_waiting_again.load(), 0) << c.what << ": the close called off shut down";
    EXPECT_EQ(shut_downs.load(), 1) << c.what;
  }
}

TEST(Closing, NoCallOffOnceTheDatabaseBeganToClose) {
  LoopRun run;
  Gate closed;
  std::atomic<bool> closing_database{false};
  std::optional<bool> called_off;
  bool still_closing = false;
  int shut_downs = 0;
  Closing closing(
      [] {},
      [&] {
        ++shut_downs;
        closing_database = true;
        closed.pass();
      },
      [&] { g_main_loop_quit(run.loop); });
  on_loop_until([&] {
    closing.begin();
    return true;
  });
  on_loop_until([&] {
    if (!closing_database.load()) return false;
    called_off = closing.call_off();
    still_closing = closing.closing();
    closed.open();
    return true;
  });
  run.until_quit();
  closing.finish();

  ASSERT_TRUE(called_off.has_value()) << "the database close never began";
  EXPECT_FALSE(*called_off);
  EXPECT_TRUE(still_closing);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(shut_downs, 1);
}

TEST(Closing, ALoopEndedWhileACalledOffCloseStillWaitsIsClosedAfterIt) {
  LoopRun run;
  Gate work;
  int shut_downs = 0;
  Closing closing([&] { work.pass(); }, [&] { ++shut_downs; }, [] {});
  on_loop_until([&] {
    closing.begin();
    closing.call_off();
    // Start-up failed: the loop ends by itself with the work still running.
    g_main_loop_quit(run.loop);
    return true;
  });
  run.until_quit();
  std::thread ends([&] { work.open(); });
  closing.finish();
  ends.join();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(shut_downs, 1);
}

}  // namespace
}  // namespace ov::host
