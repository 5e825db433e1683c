// Holds the application to one process per data folder: a lock file decides
// which process runs, and a local socket beside it lets a second start ask
// the running one to bring its window back before the second one ends. The
// running one answers whether it did: one that has begun to close its
// database cannot, and the second start then waits for the lock and runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace ov {

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  struct Patience {
    // For the running process to listen; one that never does is left alone.
    std::chrono::milliseconds listen{2000};
    // For it to answer once reached; no answer counts as "cannot show".
    std::chrono::milliseconds answer{10000};
    // For a process that cannot show its window (it is closing) to let go
    // of the lock.
    std::chrono::milliseconds closing{60000};
  };

  // Takes the lock `name`.lock in `folder` (created when missing). When
  // another process holds it, asks that one to show its window through
  // `name`.sock: Secondary when it did (or cannot be reached at all), and the
  // caller ends. When it answers that it cannot, the lock is waited for and
  // taken (Primary), asking again meanwhile, since another start may have
  // taken it first and shown its window. Fails when the lock file cannot be
  // opened or locked, and with single_instance_busy when the lock is still
  // held after `patience.closing`.
  static Result<SingleInstance> acquire(const std::filesystem::path& folder, std::string_view name,
                                        Patience patience);
  static Result<SingleInstance> acquire(const std::filesystem::path& folder, std::string_view name) {
    return acquire(folder, name, Patience{});
  }

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // The primary removes its socket; closing the lock file releases the lock.
  ~SingleInstance();

  Role role() const { return role_; }
  // Secondary: whether the running process showed its window.
  bool delivered() const { return delivered_; }
  // Primary: whether another process held the lock first and this one waited for it.
  bool waited() const { return waited_; }
  // Primary: the listening socket to watch for readability; -1 when the
  // socket could not be set up (the lock still holds).
  int listen_fd() const { return listen_fd_; }
  // Primary: accepts the waiting second starts without blocking, asks `show`
  // for each request whether the window is in front of the user now, tells
  // the second start so, and answers how many asked. Their arguments are
  // never read.
  int take_requests(const std::function<bool()>& show);

 private:
  SingleInstance() = default;
  void release() noexcept;

  Role role_ = Role::Primary;
  bool delivered_ = false;
  bool waited_ = false;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
};

// Where the guard lives: $XDG_RUNTIME_DIR when it is set to an absolute path
// short enough for the socket's address, else the folder "orvanta-<uid>" in
// the temporary folder ($TMPDIR when short enough, else /tmp), created
// private to the user, so that any data folder path reaches the running
// window. Only when that folder is not the user's own does the data folder
// serve (the socket then needs a short data folder path).
std::filesystem::path single_instance_folder(const std::filesystem::path& data_dir);
// "orvanta-" and 16 hex digits of a hash of the data folder's absolute path,
// so that each data folder has its own guard.
std::string single_instance_name(const std::filesystem::path& data_dir);

}  // namespace ov
