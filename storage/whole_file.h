// Files that are on disk whole or not at all: a file saved where the user
// chose takes its place by one rename once every byte of it is synced, and a
// rename counts only once its folder is synced too.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "core/error.h"

namespace ov {

// Writes all of `data` at the descriptor's position, through short writes
// and interruptions; false with errno set when the file takes no more (a
// write that takes nothing counts as a full disk).
bool write_all(int fd, std::span<const std::byte> data) noexcept;

// Syncs a folder so that renames and new names inside it survive a crash;
// a failure is file_error with `failure_code`.
Status sync_folder(const std::filesystem::path& folder, std::string_view failure_code);

// Makes `bytes` the content of the file at `target`, creating it or
// replacing what is there (a link is followed and stays a link): they go into
// a new file beside it, which is synced and then renamed over the target,
// and the folder is synced. Any failure, running out of memory or room
// included, removes that file again and leaves the folder as it was.
std::error_code replace_file_whole(const std::filesystem::path& target, std::span<const std::byte> bytes) noexcept;

}  // namespace ov
