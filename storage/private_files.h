// Files and folders that only their owner may open: the data folder and all
// the application keeps in it, and the backups it writes anywhere. The
// application lock means nothing if another local account can read the
// database beside it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <system_error>

namespace ov {

inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Creates the folder with every missing parent, each one it creates private
// (whatever the process's umask); folders that exist keep their mode. An
// existing path that is no folder fails with not_a_directory.
std::error_code create_private_folders(const std::filesystem::path& folder);

// open(2) with O_CREAT added: a new file is private, and one that exists
// already (left by an interrupted run, say) loses its group and other bits
// before anything is written to it. -1 with errno set on failure.
int open_private(const std::filesystem::path& path, int flags);

// Takes the group and other bits off the path and, when it is a folder, off
// everything below it. Symbolic links are neither changed nor followed, so
// nothing outside the tree is touched; every failure is passed over.
void make_private(const std::filesystem::path& path);

}  // namespace ov
