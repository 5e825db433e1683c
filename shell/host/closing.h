// The end of the application once the user has closed it. The shut-down
// waits for whatever holds the database (an import, a restore, a backup pass)
// and so may take many seconds; it runs on a thread of its own, so that the
// main loop goes on meanwhile: the work's replies and its completion are
// still handled there, and a second start is still answered. Until the work
// is over the close can be called off (the program was started again): the
// window comes back and nothing has been closed. Once the database begins to
// close there is no way back, and the main loop ends when the shut-down has.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace ov::host {

class Closing {
 public:
  // `settle` waits for the work under way and may run more than once (after
  // a close that was called off, the next close waits again); `shut_down`
  // runs once, after a `settle` that no call-off overtook. Both run on the
  // closing thread; then `quit` runs on the main loop.
  Closing(std::function<void()> settle, std::function<void()> shut_down, std::function<void()> quit);
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  ~Closing();

  // On the main loop. Starts the close, or takes up again one that was
  // called off; while a close is under way, nothing.
  void begin();
  // Whether a close is under way (begun and not called off).
  bool closing() const;
  // On the main loop. Calls the close off: true when it was (or none was
  // under way), false once the database has begun to close.
  bool call_off();
  // After the main loop has ended: carries the close out to its end, here
  // when no thread ran it.
  void finish();

 private:
  void run() noexcept;
  // Runs `shut_down` once, whichever thread comes first; a fault in it is
  // logged, and the process ends all the same.
  void run_shut_down() noexcept;

  std::function<void()> settle_;
  std::function<void()> shut_down_;
  std::function<void()> quit_;
  std::thread thread_;
  mutable std::mutex mutex_;
  bool wanted_ = false;       // a close is under way
  bool committed_ = false;    // the database has begun to close
  bool thread_running_ = false;
  unsigned call_offs_ = 0;    // how many times a close was called off
  bool shut_down_done_ = false;
};

}  // namespace ov::host
