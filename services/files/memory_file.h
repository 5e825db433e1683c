// An anonymous in-memory file that libraries which only open files by name
// (the .xls reader, the workbook writers) can use through its /proc path;
// nothing reaches the disk and nothing is left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov {

class MemoryFile {
 public:
  static std::optional<MemoryFile> create();
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&&) = delete;
  MemoryFile(const MemoryFile&) = delete;
  ~MemoryFile();

  std::string path() const;
  bool write_all(std::string_view bytes) const;
  std::optional<std::string> read_all() const;

 private:
  explicit MemoryFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace ov
