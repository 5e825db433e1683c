// The closing thread and the hand-back of its end to the main loop.
#include "shell/host/closing.h"

#include <pthread.h>

#include <chrono>

#include "core/log.h"
#include "shell/host/main_loop.h"

namespace ov::host {

Closing::Closing(std::function<void()> shut_down, std::function<void()> quit)
    : shut_down_(std::move(shut_down)), quit_(std::move(quit)) {}

Closing::~Closing() { finish(); }

void Closing::begin() {
  if (begun_) return;
  begun_ = true;
  try {
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "kapanis");
      run_shut_down();
      // Handing the end over needs memory; it is tried until it is there,
      // as the main loop runs until it comes.
      for (;;) {
        try {
          run_on_main_loop([this] { quit_(); });
          return;
        } catch (...) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  } catch (...) {
    // No thread for it (no memory): the main loop ends now and finish()
    // carries the shut-down out after it, with the window already hidden.
    quit_();
  }
}

void Closing::finish() {
  if (thread_.joinable()) {
    thread_.join();
  } else {
    run_shut_down();
  }
}

void Closing::run_shut_down() noexcept {
  if (shut_down_done_.exchange(true)) return;
  try {
    shut_down_();
  } catch (...) {
    log_contained_fault("orvanta_lib", "kapanış iç hatayla bitti");
  }
}

}  // namespace ov::host
