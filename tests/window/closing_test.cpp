// The shut-down after a close waits on a thread of its own: the main loop
// goes on meanwhile, so work that ends during the wait is still handed back
// through it, and the loop ends only once the shut-down has.
#include "shell/host/closing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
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
        ++shut_downs;
        shut_down_thread = std::this_thread::get_id();
        // Like the database close behind an import: it waits for the work,
        // whose end passes through the main loop.
        work = std::thread([&] { run_on_main_loop([&] { handed_back.set_value(); }); });
        // Bounded only so that a loop that never hands it back fails instead of hanging.
        handed_back_in_time = handed_back.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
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
  int shut_downs = 0;
  {
    Closing closing([&] { ++shut_downs; }, [] {});
    closing.finish();
    closing.finish();
  }
  EXPECT_EQ(shut_downs, 1);
}

}  // namespace
}  // namespace ov::host
