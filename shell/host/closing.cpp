// The closing thread and the hand-back of its end to the main loop.
#include "shell/host/closing.h"

#include <pthread.h>

#include "shell/host/main_loop.h"

namespace ov::host {

Closing::Closing(std::function<void()> shut_down, std::function<void()> quit)
    : shut_down_(std::move(shut_down)), quit_(std::move(quit)) {}

Closing::~Closing() { finish(); }

void Closing::begin() {
  if (begun_) return;
  begun_ = true;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "kapanis");
    shut_down_();
    run_on_main_loop([this] { quit_(); });
  });
}

void Closing::finish() {
  if (thread_.joinable()) {
    thread_.join();
  } else if (!begun_) {
    begun_ = true;
    shut_down_();
  }
}

}  // namespace ov::host
