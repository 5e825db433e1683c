// Writing a file beside its target and renaming it over it, and the syncs
// that make a rename last.
#include "storage/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <string>

#include "core/log.h"
#include "storage/error.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kLogModule = "ov_storage::whole_file";
constexpr int kNameAttempts = 64;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The new file until it has taken the target's place: closed and removed
// when anything fails before that, also while unwinding. Allocates nothing.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // A name of our own beside the target, never one that exists.
  std::error_code create(const fs::path& folder) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path candidate = folder / (".orvanta-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(counter.fetch_add(1)) + ".tmp");
      path_ = candidate.native();
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) return {};
      const std::error_code error = last_error();
      path_.clear();
      if (error != std::errc::file_exists) return error;
    }
    return std::make_error_code(std::errc::file_exists);
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Synced and closed: every byte is on disk before the rename. A file
  // system that cannot sync at all (some network and FUSE mounts) says so
  // with EINVAL; what it holds then is what it was given.
  std::error_code finish() {
    std::error_code error;
    if (::fsync(fd_) != 0 && errno != EINVAL) error = last_error();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
  }
  // It is the target now: nothing to remove.
  void keep() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// A link is followed so that it still names the file afterwards; one that
// leads nowhere is replaced like a file.
fs::path file_behind(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(target, ec)) return target;
  fs::path real = fs::canonical(target, ec);
  return ec ? target : real;
}

std::error_code replace_whole(const fs::path& chosen, std::span<const std::byte> bytes) {
  const fs::path target = file_behind(chosen);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  // A file we may not write is left alone, as writing into it would have
  // been refused, although the folder would let us replace it.
  if (replacing && ::access(target.c_str(), W_OK) != 0) return last_error();
  PendingFile pending;
  if (auto error = pending.create(folder)) return error;
  // A file that is replaced keeps who may read it, where the file system
  // keeps modes at all (a FAT stick refuses them).
  if (replacing && S_ISREG(existing.st_mode)) (void)::fchmod(pending.fd(), existing.st_mode & 07777);
  if (!write_all(pending.fd(), bytes)) return last_error();
  if (auto error = pending.finish()) return error;
  if (::rename(pending.path().c_str(), target.c_str()) != 0) return last_error();
  pending.keep();
  // The file has taken its place and holds every byte, so this no longer
  // fails the save: a folder that cannot be synced is only logged (by sync_folder).
  (void)sync_folder(folder, "file_write_failed");
  return {};
}

}  // namespace

bool write_all(int fd, std::span<const std::byte> data) noexcept {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

Status sync_folder(const fs::path& folder, std::string_view failure_code) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(file_error(failure_code, "klasör açılamadı: " + last_error().message()));
  const int rc = ::fsync(fd);
  const std::string why = rc == 0 ? std::string() : last_error().message();
  ::close(fd);
  if (rc != 0) return fail(file_error(failure_code, "klasör diske yazılamadı: " + why));
  return {};
}

std::error_code replace_file_whole(const fs::path& target, std::span<const std::byte> bytes) noexcept {
  try {
    return replace_whole(target, bytes);
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  } catch (...) {
    log_contained_fault(kLogModule, "dosya yazılamadı");
    return std::make_error_code(std::errc::io_error);
  }
}

}  // namespace ov
