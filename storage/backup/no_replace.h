// Giving a file its final name without ever replacing a file that already
// has that name: backups taken within one second must all survive.
#pragma once

#include <filesystem>
#include <system_error>

namespace ov {

// Whether anything (a file, a folder, a dangling link) has the name.
bool path_taken(const std::filesystem::path& path);

// Renames `from` to `to` unless something already has the name `to`, which
// then gives file_exists and moves nothing. Where the file system cannot say
// so in one step, a look first stands in (the callers hold the database
// mutex, so no other backup of this process races them).
std::error_code move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace ov
