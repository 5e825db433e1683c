// Holds the application to one process per data folder: a lock file decides
// which process runs, and a local socket beside it lets a second start ask
// the running one to bring its window back before the second one ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace ov {

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  // Takes the lock `name`.lock in `folder` (created when missing). When
  // another process holds it, asks that one to show its window through
  // `name`.sock, waiting at most `patience` for it to listen, and reports
  // Secondary; the caller then ends. Fails only when the lock file cannot be
  // opened or locked.
  static Result<SingleInstance> acquire(const std::filesystem::path& folder, std::string_view name,
                                        std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // The primary removes its socket; closing the lock file releases the lock.
  ~SingleInstance();

  Role role() const { return role_; }
  // Secondary: whether the running process received the request.
  bool delivered() const { return delivered_; }
  // Primary: the listening socket to watch for readability; -1 when the
  // socket could not be set up (the lock still holds).
  int listen_fd() const { return listen_fd_; }
  // Primary: accepts the waiting second starts without blocking and answers
  // how many asked for the window. Their arguments are never read.
  int take_requests();

 private:
  SingleInstance() = default;
  void release() noexcept;

  Role role_ = Role::Primary;
  bool delivered_ = false;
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
