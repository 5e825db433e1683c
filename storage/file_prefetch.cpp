// The sequential read-ahead of a file.
#include "storage/file_prefetch.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace ov {
namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

FilePrefetch::FilePrefetch(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  try {
    thread_ = std::jthread([this, fd, size](std::stop_token stop) {
      pthread_setname_np(pthread_self(), "on-okuma");
      auto block = std::make_unique<char[]>(kBlock);
      std::uint64_t offset = 0;
      while (offset < size && !stop.stop_requested()) {
        ssize_t n = ::pread(fd, block.get(), kBlock, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        offset += static_cast<std::uint64_t>(n);
        bytes_.store(offset);
      }
      ::close(fd);
    });
  } catch (const std::system_error&) {
    ::close(fd);  // no thread: the reader reads as it goes
  }
}

FilePrefetch::~FilePrefetch() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void FilePrefetch::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace ov
