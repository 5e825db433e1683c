// Work handed to the main loop from another thread runs on the thread that
// runs the loop, even while the loop's context is free: GTK and WebKit are
// touched from there only.
#include "shell/host/main_loop.h"

#include <gtest/gtest.h>

#include <thread>

namespace ov::host {
namespace {

TEST(MainLoop, WorkFromAnotherThreadWaitsForTheLoop) {
  const std::thread::id loop = std::this_thread::get_id();
  std::thread::id ran_on;
  int runs = 0;
  // Nobody iterates the default context while the worker hands its work over.
  std::thread worker([&] {
    run_on_main_loop([&] {
      ran_on = std::this_thread::get_id();
      ++runs;
    });
  });
  worker.join();
  EXPECT_EQ(runs, 0) << "ran at once on the worker thread";
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ran_on, loop);
}

TEST(MainLoop, WorkFromTheLoopItselfRunsAtOnce) {
  int runs = 0;
  guint source = g_idle_add(
      [](gpointer data) -> gboolean {
        run_on_main_loop([data] { ++*static_cast<int*>(data); });
        // Already done before this callback returns.
        EXPECT_EQ(*static_cast<int*>(data), 1);
        return G_SOURCE_REMOVE;
      },
      &runs);
  ASSERT_NE(source, 0u);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace ov::host
