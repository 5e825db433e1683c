// Reading a file front to back on a thread of its own, so that a reader that
// visits it in another order (SQLite's checks walk the pages in tree order)
// finds its pages in the system's cache instead of waiting for many small
// random reads from a cold disk. It reads with SQLite's own descriptor
// (storage/sqlite_file.h), so that the connection it runs beside keeps its
// locks on the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace ov {

class FilePrefetch {
 public:
  // Starts reading `path` up to the size it has now; a file that cannot be
  // opened is skipped. Nothing is kept but what the system caches.
  explicit FilePrefetch(const std::filesystem::path& path);
  // Stops after the block being read and waits for the thread.
  ~FilePrefetch();
  FilePrefetch(const FilePrefetch&) = delete;
  FilePrefetch& operator=(const FilePrefetch&) = delete;

  // Waits until the whole file has been read (or the reading failed).
  void wait();
  std::uint64_t bytes_read() const { return bytes_.load(); }

 private:
  std::atomic<std::uint64_t> bytes_{0};
  std::jthread thread_;
};

}  // namespace ov
