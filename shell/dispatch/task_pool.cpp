// Worker threads of the asynchronous commands.
#include "shell/dispatch/task_pool.h"

namespace ov {

TaskPool::TaskPool(unsigned threads) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i)
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

TaskPool::~TaskPool() {
  drain();
  for (auto& w : workers_) w.request_stop();
  wake_.notify_all();
  workers_.clear();
}

void TaskPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void TaskPool::work(std::stop_token stop) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    task();
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

}  // namespace ov
