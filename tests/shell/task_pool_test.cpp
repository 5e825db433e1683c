#include "shell/dispatch/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace ov {
namespace {

TEST(TaskPool, RunsTasksConcurrentlyAndDrains) {
  TaskPool pool(2);
  std::latch both(2);
  std::atomic<int> done{0};
  // Each task waits for the other: this only finishes when two run at once.
  for (int i = 0; i < 2; ++i)
    pool.post([&] {
      both.arrive_and_wait();
      ++done;
    });
  pool.drain();
  EXPECT_EQ(done.load(), 2);
}

TEST(TaskPool, DestructorFinishesQueuedTasks) {
  std::atomic<int> done{0};
  {
    TaskPool pool(1);
    for (int i = 0; i < 50; ++i) pool.post([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 50);
}

}  // namespace
}  // namespace ov
