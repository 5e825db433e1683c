// A private temporary folder for tests, removed with everything in it.
#pragma once

#include <filesystem>
#include <string_view>

namespace ov::testing {

class TempDir {
 public:
  TempDir();  // creates a fresh, empty folder under the system's temporary folder
  ~TempDir();  // removes it recursively; failures are ignored
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder (nothing is created).
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace ov::testing
