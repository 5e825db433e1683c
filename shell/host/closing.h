// The end of the application once the user has closed it. The shut-down
// waits for whatever holds the database (an import, a restore, a backup pass)
// and so may take many seconds; it runs on a thread of its own, so that the
// main loop goes on meanwhile: the work's replies and its completion are
// still handled there, and a second start is still answered. The main loop
// ends when the shut-down has.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ov::host {

class Closing {
 public:
  // `shut_down` runs once, on the closing thread; then `quit` runs on the main loop.
  Closing(std::function<void()> shut_down, std::function<void()> quit);
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  ~Closing();

  // On the main loop. The first call starts the shut-down; later ones do nothing.
  void begin();
  bool begun() const { return begun_; }
  // After the main loop has ended: waits for the shut-down, or runs it here
  // when the loop ended without begin() or begin() found no thread for it.
  void finish();

 private:
  // Runs `shut_down` once, whichever thread comes first; a fault in it is
  // logged, and the process ends all the same.
  void run_shut_down() noexcept;

  std::function<void()> shut_down_;
  std::function<void()> quit_;
  std::thread thread_;
  bool begun_ = false;
  std::atomic<bool> shut_down_done_ = false;
};

}  // namespace ov::host
