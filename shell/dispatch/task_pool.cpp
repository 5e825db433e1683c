// Worker threads of the command lanes.
#include "shell/dispatch/task_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/log.h"

namespace ov {

TaskPool::TaskPool(unsigned threads, unsigned max_threads, std::string name)
    : max_threads_(std::max({threads, max_threads, 1u})), name_(name.substr(0, 15)) {
  if (threads == 0) threads = 1;
  sleepers_.reserve(max_threads_);
  sleeper_storage_.reserve(max_threads_);
  workers_.reserve(max_threads_);
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < threads; ++i) start_worker();
}

TaskPool::~TaskPool() {
  drain();
  {
    std::lock_guard lock(mutex_);
    // A sleeper's wait ends on its own stop token.
    for (auto& w : workers_) w.request_stop();
  }
  workers_.clear();
}

void TaskPool::start_worker() {
  try {
    auto sleeper = std::make_unique<Sleeper>();
    workers_.emplace_back([this, self = sleeper.get()](std::stop_token stop) { work(stop, *self); });
    sleeper_storage_.push_back(std::move(sleeper));  // reserved: cannot fail
  } catch (...) {
    // No thread, or no memory for one: the task waits for a worker that is
    // there, and the next post tries again.
    log_contained_fault("orvanta_lib::commands", "iş parçacığı başlatılamadı");
  }
}

void TaskPool::post(Task task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  const std::size_t idle = workers_.size() - running_;
  // Workers neither running nor asleep look at the queue before they sleep,
  // so a sleeper is woken only for a task none of them will take.
  const std::size_t awake = idle - sleepers_.size();
  if (queue_.size() > awake && !sleepers_.empty()) {
    Sleeper* last = sleepers_.back();
    sleepers_.pop_back();
    last->woken = true;
    // Under the lock: the sleeper cannot leave its wait, and its stack, before this returns.
    last->wake.notify_one();
  }
  // Every worker not running a task takes one from the queue soon.
  if (queue_.size() > idle && workers_.size() < max_threads_) start_worker();
}

void TaskPool::drain() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty() || running_ != 0) {
    // Tasks queued while no worker could be started (no memory for one)
    // would wait for the next post: a drain tries to start one itself.
    if (workers_.empty()) start_worker();
    idle_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

unsigned TaskPool::threads() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(workers_.size());
}

unsigned TaskPool::asleep() const {
  std::lock_guard lock(mutex_);
  return static_cast<unsigned>(sleepers_.size());
}

void TaskPool::work(std::stop_token stop, Sleeper& self) {
  pthread_setname_np(pthread_self(), name_.c_str());
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      while (queue_.empty()) {
        if (stop.stop_requested()) return;
        self.woken = false;
        sleepers_.push_back(&self);
        self.wake.wait(lock, stop, [&] { return self.woken; });
        if (!self.woken) std::erase(sleepers_, &self);  // stopped while asleep
      }
      task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    try {
      task();
    } catch (...) {
      // The command frame answers its own faults; this keeps any other task
      // from ending the process.
      log_contained_fault("orvanta_lib::commands", "görev iç hatayla bitti");
    }
    task = nullptr;  // its captures go before the pool counts it done
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

}  // namespace ov
