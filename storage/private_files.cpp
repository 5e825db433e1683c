// Creating private folders and tightening a tree that was made readable by others.
#include "storage/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/folder_entries.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

bool is_folder(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void drop_shared_bits(const fs::path& path, mode_t mode) {
  if ((mode & 077) != 0) (void)::chmod(path.c_str(), mode & 07700);
}

}  // namespace

std::error_code create_private_folders(const fs::path& folder) {
  if (folder.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    if (is_folder(at)) continue;
    if (::mkdir(at.c_str(), kPrivateFolderMode) == 0) {
      // The umask may have taken owner bits too; the folder gets exactly these.
      (void)::chmod(at.c_str(), kPrivateFolderMode);
      continue;
    }
    const int error = errno;
    if (error == EEXIST && is_folder(at)) continue;  // made meanwhile by someone else
    if (error == EEXIST) return std::make_error_code(std::errc::not_a_directory);
    return {error, std::generic_category()};
  }
  return {};
}

int open_private(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CREAT, kPrivateFileMode);
  if (fd < 0) return fd;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void make_private(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  drop_shared_bits(path, st.st_mode);
  if (!S_ISDIR(st.st_mode)) return;
  // Links to folders are not followed: the walk stays inside the tree. A
  // folder that cannot be read is passed over.
  auto entries = folder_entries(path);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) make_private(path / entry.name);
}

}  // namespace ov
