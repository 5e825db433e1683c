// The closing thread, the call-off and the hand-back of its end to the main loop.
#include "shell/host/closing.h"

#include <pthread.h>

#include <chrono>

#include "core/log.h"
#include "shell/host/main_loop.h"

namespace ov::host {

Closing::Closing(std::function<void()> settle, std::function<void()> shut_down, std::function<void()> quit)
    : settle_(std::move(settle)), shut_down_(std::move(shut_down)), quit_(std::move(quit)) {}

Closing::~Closing() { finish(); }

void Closing::begin() {
  std::unique_lock lock(mutex_);
  if (wanted_ || committed_) return;
  wanted_ = true;
  // The thread of a close called off still settles: it carries this one on.
  if (thread_running_) return;
  lock.unlock();
  if (thread_.joinable()) thread_.join();  // it has ended or is ending
  lock.lock();
  try {
    thread_ = std::thread([this] { run(); });
    thread_running_ = true;
  } catch (...) {
    // No thread for it (no memory): the main loop ends now and finish()
    // carries the close out after it, with the window already hidden.
    lock.unlock();
    quit_();
  }
}

bool Closing::closing() const {
  std::lock_guard lock(mutex_);
  return wanted_ || committed_;
}

bool Closing::call_off() {
  std::lock_guard lock(mutex_);
  if (committed_) return false;
  if (wanted_) {
    wanted_ = false;
    ++call_offs_;
  }
  return true;
}

void Closing::run() noexcept {
  pthread_setname_np(pthread_self(), "kapanis");
  for (;;) {
    unsigned seen;
    {
      std::lock_guard lock(mutex_);
      seen = call_offs_;
    }
    try {
      settle_();
    } catch (...) {
      log_contained_fault("orvanta_lib", "kapanış iç hatayla bitti");
    }
    std::lock_guard lock(mutex_);
    if (!wanted_) {
      // Called off: the application goes on, and a later close starts afresh.
      thread_running_ = false;
      return;
    }
    // Called off and begun again while it settled: the work started in
    // between may still run, so it is waited for again.
    if (call_offs_ != seen) continue;
    committed_ = true;
    break;
  }
  run_shut_down();
  // Handing the end over needs memory; it is tried until it is there, as
  // the main loop runs until it comes.
  for (;;) {
    try {
      run_on_main_loop([this] { quit_(); });
      return;
    } catch (...) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

void Closing::finish() {
  std::unique_lock lock(mutex_);
  // A thread still settling carries the close through now, called off or
  // not: the main loop is over.
  if (thread_running_) wanted_ = true;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  lock.lock();
  if (shut_down_done_) return;
  // The loop ended without a thread to close (start-up failed, or none could
  // be had): the close is carried out here.
  committed_ = true;
  lock.unlock();
  try {
    settle_();
  } catch (...) {
    log_contained_fault("orvanta_lib", "kapanış iç hatayla bitti");
  }
  run_shut_down();
}

void Closing::run_shut_down() noexcept {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_done_) return;
    shut_down_done_ = true;
  }
  try {
    shut_down_();
  } catch (...) {
    log_contained_fault("orvanta_lib", "kapanış iç hatayla bitti");
  }
}

}  // namespace ov::host
