// The fuzz input as a file of its own, for readers that take a path: one
// file per process under the temporary folder, rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>

namespace ov::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The process's folder, removed when the process ends normally.
struct InputFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("ov-fuzz-" + std::to_string(getpid()));
  InputFolder() { std::filesystem::create_directories(path); }
  ~InputFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline std::filesystem::path input_file(const std::uint8_t* data, std::size_t size, const std::string& extension) {
  static const InputFolder folder;
  const auto path = folder.path / ("input." + extension);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  check(static_cast<bool>(out));
  return path;
}

}  // namespace ov::fuzz
