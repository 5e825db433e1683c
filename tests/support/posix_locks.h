// The POSIX locks the kernel lists for this process on a file: SQLite's
// locks, which closing any other descriptor of the file would drop.
#pragma once

#include <filesystem>

namespace ov::testing {

// How many locks /proc/locks lists for this process on the file at `path`.
int posix_locks_held(const std::filesystem::path& path);

}  // namespace ov::testing
