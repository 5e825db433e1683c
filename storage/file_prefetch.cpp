// The sequential read-ahead of a file.
#include "storage/file_prefetch.h"

#include <pthread.h>

#include <memory>
#include <new>
#include <optional>
#include <span>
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
      // No memory for the block: nothing is read ahead (an exception here would end the process).
      std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[kBlock]);
      if (!block) return;
      try {
        (void)file.read(std::span(block.get(), kBlock), [&](std::span<const std::byte> piece) {
          bytes_.fetch_add(piece.size());
          return !stop.stop_requested();
        });
      } catch (...) {
        // Reading ahead is only a help: the reader reads as it goes.
      }
    });
  } catch (...) {
    // No thread, or no memory for one: the reader reads as it goes.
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
