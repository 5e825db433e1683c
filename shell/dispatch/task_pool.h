// Worker threads taking tasks from one queue in order; nobody waits for a
// task once it is handed over. The asynchronous commands run on one such pool
// and the synchronous commands that need the database on a pool of one.
//
// A task goes to the worker that went idle last: its core's caches still hold
// the database pages and statements the last command touched. Waking the one
// that has waited longest, as one shared condition variable does, moves every
// command of a screen to a cold core in turn, which costs more than a short
// report's own statements.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ov {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  static constexpr unsigned kMaxThreads = 32;

  // Starts `threads` workers. While every worker is busy, a posted task
  // starts one more, up to `max_threads` (never fewer than `threads`): most
  // tasks spend their time waiting for the database or for a dialog, and a
  // task that needs neither must not queue behind them. A worker, once
  // started, stays until the pool ends. `name` names the threads.
  explicit TaskPool(unsigned threads = 4, unsigned max_threads = kMaxThreads, std::string name = "ov-task");
  // Runs the tasks already queued, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // A task that throws is contained and logged; the worker goes on.
  void post(Task task);
  // Blocks until the queue is empty and no task is running (tests, shut-down).
  void drain();
  unsigned threads() const;
  // Workers waiting for a task right now (tests).
  unsigned asleep() const;

 private:
  // A worker waiting for a task; it lives on that worker's stack.
  struct Sleeper {
    std::condition_variable_any wake;
    bool woken = false;
  };

  void start_worker();  // with mutex_ held
  void work(std::stop_token stop, Sleeper& self);

  const unsigned max_threads_;
  const std::string name_;  // at most the 15 bytes a thread name holds
  mutable std::mutex mutex_;
  // Every vector below is reserved for max_threads_ up front, so that a
  // worker's own bookkeeping never needs memory: a worker allocates nothing
  // outside the tasks it runs, where a fault is contained.
  std::vector<Sleeper*> sleepers_;  // the one that went to sleep last at the back
  std::condition_variable idle_;
  std::deque<Task> queue_;
  unsigned running_ = 0;
  std::vector<std::unique_ptr<Sleeper>> sleeper_storage_;  // one per worker, made before it starts
  std::vector<std::jthread> workers_;
};

}  // namespace ov
