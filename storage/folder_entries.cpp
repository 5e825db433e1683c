// Folder listings through readdir.
#include "storage/folder_entries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ov {
namespace {

struct CloseFolder {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::expected<std::vector<FolderEntry>, std::error_code> folder_entries(const std::filesystem::path& folder) {
  std::unique_ptr<DIR, CloseFolder> dir(::opendir(folder.c_str()));
  if (!dir) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::vector<FolderEntry> entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back(FolderEntry{entry->d_name, entry->d_type});
  }
  return entries;
}

void remove_tree(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (auto entries = folder_entries(path)) {
      for (const FolderEntry& entry : *entries) remove_tree(path / entry.name);
    }
    ::rmdir(path.c_str());
    return;
  }
  ::unlink(path.c_str());
}

}  // namespace ov
