// The single-instance guard over flock(2) and a unix-domain socket.
#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace ov {
namespace {

constexpr std::string_view kRequest = "focus\n";

AppError system_error(std::string_view code, int err) {
  return with_param(AppError::environment(code), "error", std::strerror(err));
}

// False when the path does not fit a socket address (the kernel's limit).
bool socket_address(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int listen_at(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Only the lock holder gets here, so a socket file left by a crashed run is stale.
  ::unlink(addr.sun_path);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

constexpr std::string_view kShown = "shown\n";
constexpr std::string_view kCannotShow = "closing\n";

enum class Answer { Unreachable, Shown, CannotShow };

// Reads up to `size` bytes or until the peer closes, waiting at most until
// `deadline` for each part.
std::string read_until(int fd, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  std::string got;
  char buf[32];
  while (got.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, size - got.size()), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// One request to the process that holds the lock, and its answer.
Answer ask_running(const sockaddr_un& addr, std::chrono::milliseconds patience) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Answer::Unreachable;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return Answer::Unreachable;
  }
  // Reached but gone before it answered, or silent: it shows nothing.
  Answer answer = Answer::CannotShow;
  if (write_all(fd, kRequest) &&
      read_until(fd, kShown.size(), std::chrono::steady_clock::now() + patience) == kShown)
    answer = Answer::Shown;
  ::close(fd);
  return answer;
}

// Reads what one second start sent, waiting briefly for it; a peer that
// sends nothing in time asks for nothing.
bool read_request(int fd) {
  return read_until(fd, kRequest.size(), std::chrono::steady_clock::now() + std::chrono::milliseconds(200)) ==
         kRequest;
}

// "orvanta-" and 16 hex digits, then ".sock".
constexpr std::size_t kSocketNameLength = 8 + 16 + 5;

// Whether the guard's socket in `folder` fits a socket address.
bool socket_fits(const std::filesystem::path& folder) {
  return folder.native().size() + 1 + kSocketNameLength < sizeof(sockaddr_un::sun_path);
}

bool usable_base(const char* folder) {
  return folder && *folder && std::filesystem::path(folder).is_absolute();
}

// The user's own folder for the guard in the temporary folder, created
// private. Refused when the name is taken by anything but a folder of this
// user (a link, another user's folder): another user could then reach or
// replace the socket.
std::optional<std::filesystem::path> private_temp_folder() {
  const std::string own = "orvanta-" + std::to_string(::geteuid());
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path folder = std::filesystem::path(usable_base(tmp) ? tmp : "/tmp") / own;
  if (!socket_fits(folder)) folder = std::filesystem::path("/tmp") / own;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

Result<SingleInstance> SingleInstance::acquire(const std::filesystem::path& folder, std::string_view name,
                                               Patience patience) {
  using Clock = std::chrono::steady_clock;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(with_param(AppError::environment("single_instance_failed"), "error", ec.message()));
  const std::filesystem::path lock_path = folder / (std::string(name) + ".lock");
  SingleInstance guard;
  guard.socket_path_ = folder / (std::string(name) + ".sock");
  guard.lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard.lock_fd_ < 0) return fail(system_error("single_instance_failed", errno));
  sockaddr_un addr;
  const bool reachable = socket_address(guard.socket_path_, addr);

  const auto started = Clock::now();
  std::optional<Clock::time_point> closing_since;  // when the holder first said it cannot show
  Clock::time_point asked_at{};
  for (;;) {
    int locked;
    do {
      locked = ::flock(guard.lock_fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) break;
    if (errno != EWOULDBLOCK) return fail(system_error("single_instance_failed", errno));

    const auto now = Clock::now();
    // While the holder closes, the lock is looked at often and the holder
    // asked again now and then: a start that took the lock before this one
    // may be the one that answers.
    if (!closing_since || now - asked_at >= std::chrono::milliseconds(500)) {
      asked_at = now;
      std::chrono::milliseconds answer_patience = patience.answer;
      if (closing_since) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*closing_since + patience.closing - now);
        answer_patience = std::clamp(left, std::chrono::milliseconds(0), answer_patience);
      }
      const Answer answer = reachable ? ask_running(addr, answer_patience) : Answer::Unreachable;
      if (answer == Answer::Shown) {
        guard.role_ = Role::Secondary;
        guard.delivered_ = true;
        return guard;
      }
      if (answer == Answer::CannotShow && !closing_since) closing_since = Clock::now();
    }
    const auto later = Clock::now();
    if (closing_since) {
      if (later - *closing_since >= patience.closing) return fail(AppError::environment("single_instance_busy"));
    } else if (later - started >= patience.listen) {
      // Running but out of reach: its window is its own to show.
      guard.role_ = Role::Secondary;
      return guard;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  guard.waited_ = closing_since.has_value();
  guard.listen_fd_ = listen_at(guard.socket_path_);
  return guard;
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept { *this = std::move(other); }

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this == &other) return *this;
  release();
  role_ = other.role_;
  delivered_ = other.delivered_;
  waited_ = other.waited_;
  lock_fd_ = std::exchange(other.lock_fd_, -1);
  listen_fd_ = std::exchange(other.listen_fd_, -1);
  socket_path_ = std::move(other.socket_path_);
  return *this;
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() noexcept {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    // Removed before the lock is released, so a new holder never finds ours.
    ::unlink(socket_path_.c_str());
    listen_fd_ = -1;
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

int SingleInstance::take_requests(const std::function<bool()>& show) {
  if (listen_fd_ < 0) return 0;
  int asked = 0;
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nobody else is waiting
    }
    // Called from the main loop's watch, which nothing may unwind into: a
    // request that cannot be read for want of memory counts as none, and a
    // window that could not be shown for want of it as not shown.
    try {
      if (read_request(fd)) {
        ++asked;
        bool shown = false;
        try {
          shown = show();
        } catch (...) {
        }
        // The second start may have gone already; nothing waits for it here.
        const std::string_view answer = shown ? kShown : kCannotShow;
        (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    } catch (...) {
    }
    ::close(fd);
  }
  return asked;
}

std::filesystem::path single_instance_folder(const std::filesystem::path& data_dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (usable_base(runtime) && socket_fits(runtime)) return runtime;
  if (auto own = private_temp_folder()) return *own;
  return data_dir;
}

std::string single_instance_name(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) full = std::filesystem::absolute(data_dir, ec);
  if (ec) full = data_dir;
  full = full.lexically_normal();
  if (!full.has_filename() && full.has_parent_path()) full = full.parent_path();  // "a/b/" is "a/b"
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(full.native())));
  return "orvanta-" + std::string(hex);
}

}  // namespace ov
