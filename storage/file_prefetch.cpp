// The sequential read-ahead of a file.
#include "storage/file_prefetch.h"

#include <pthread.h>

#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "storage/sqlite_file.h"

namespace ov {
namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

FilePrefetch::FilePrefetch(const std::filesystem::path& path) {
  // Through SQLite's file layer: the database is read while the start-up's
  // connection holds its locks on it, and closing a descriptor of our own
  // would drop them all.
  std::optional<SqliteFile> file = SqliteFile::open(path);
  if (!file) return;
  try {
    thread_ = std::jthread([this, file = std::move(*file)](std::stop_token stop) {
      pthread_setname_np(pthread_self(), "on-okuma");
      auto block = std::make_unique<std::byte[]>(kBlock);
      (void)file.read(std::span(block.get(), kBlock), [&](std::span<const std::byte> piece) {
        bytes_.fetch_add(piece.size());
        return !stop.stop_requested();
      });
    });
  } catch (const std::system_error&) {
    // No thread: the reader reads as it goes.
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
