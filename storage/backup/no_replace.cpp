// Renames that refuse to replace, with the fall-backs file systems need.
#include "storage/backup/no_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fs = std::filesystem;

namespace ov {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The file systems that know no RENAME_NOREPLACE (or no renameat2 at all).
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

bool path_taken(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

std::error_code move_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (!unsupported(errno)) return last_error();
  // A hard link never replaces either; FAT and some network shares refuse links.
  if (::link(from.c_str(), to.c_str()) == 0) {
    (void)::unlink(from.c_str());
    return {};
  }
  if (errno == EEXIST) return last_error();
  if (path_taken(to)) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

}  // namespace ov
