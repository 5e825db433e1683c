#include "shell/dispatch/task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/capture_log.h"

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

TEST(TaskPool, TasksThatOnlyWaitDoNotHoldUpTheNext) {
  TaskPool pool(2, 8);
  std::latch release(1);
  for (int i = 0; i < 5; ++i) pool.post([&] { release.wait(); });  // as tasks waiting on the database
  std::promise<void> ran;
  pool.post([&] { ran.set_value(); });
  // It runs while the five still wait: a worker of its own was started.
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(pool.threads(), 6u);
  release.count_down();
  pool.drain();
  EXPECT_EQ(pool.threads(), 6u);  // workers stay for the next burst
}

TEST(TaskPool, APoolOfOneRunsItsTasksOneAtATimeInOrder) {
  TaskPool pool(1, 1);
  std::vector<int> order;  // touched by the one worker only
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  for (int i = 0; i < 200; ++i)
    pool.post([&, i] {
      most = std::max(most.load(), ++inside);
      order.push_back(i);
      --inside;
    });
  pool.drain();
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_EQ(most.load(), 1);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(TaskPool, OneTaskAtATimeStaysOnTheWorkerThatRanTheLast) {
  TaskPool pool(3, 3);
  std::latch all(3);
  for (int i = 0; i < 3; ++i) pool.post([&] { all.arrive_and_wait(); });  // every worker has run
  pool.drain();
  // Until all three are asleep again: which one takes a task is then the
  // pool's choice alone, not who happens to be awake still.
  for (int i = 0; i < 60'000 && pool.asleep() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(pool.asleep(), 3u);
  std::vector<std::thread::id> ran;  // one task at a time, each after drain()
  for (int i = 0; i < 30; ++i) {
    pool.post([&] { ran.push_back(std::this_thread::get_id()); });
    pool.drain();
  }
  // Waking the worker that waited longest would hand them round all three.
  ASSERT_EQ(ran.size(), 30u);
  for (const std::thread::id& id : ran) EXPECT_EQ(id, ran.front());
}

TEST(TaskPool, ATaskThatThrowsLeavesItsWorkerRunning) {
  testing::CaptureLog log;
  TaskPool pool(1, 1);
  std::atomic<bool> after{false};
  pool.post([] { throw std::runtime_error("broken task"); });
  pool.post([] { throw std::bad_alloc(); });
  pool.post([] { throw 7; });
  pool.post([&] { after = true; });
  pool.drain();
  EXPECT_TRUE(after.load());
  const auto errors = log.matching(LogLevel::Error, "görev iç hatayla bitti");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].field("error"), "broken task");
  EXPECT_EQ(errors[1].field("error"), "std::bad_alloc");
  EXPECT_EQ(errors[2].field("error"), "unknown exception");
}

}  // namespace
}  // namespace ov
