// The task runtime of the asynchronous commands: a few worker threads taking
// tasks from one queue; nobody waits for a task once it is handed over.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ov {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit TaskPool(unsigned threads = 4);
  // Runs the tasks already queued, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(Task task);
  // Blocks until the queue is empty and no task is running (tests, shut-down).
  void drain();

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  unsigned running_ = 0;
  std::vector<std::jthread> workers_;
};

}  // namespace ov
