// Listing the entries of one folder through readdir. The directory iterators
// of std::filesystem end the process when memory runs out while they step
// (libstdc++ makes each step noexcept, whichever overload is called), and
// folders are listed in backups, sweeps and at start-up, where a fault must
// cost the operation only. Here running out of memory throws std::bad_alloc
// like any other allocation.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ov {

struct FolderEntry {
  std::string name;
  unsigned char type = 0;  // readdir's d_type: DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN when the file system does not say
};

// Every entry but "." and "..", in the order the system gives them; the error
// when the folder cannot be opened. An entry that cannot be read ends the
// listing there, with what was read so far.
std::expected<std::vector<FolderEntry>, std::error_code> folder_entries(const std::filesystem::path& folder);

// Removes a file, or a folder with everything in it, never following a link
// out of it (std::filesystem::remove_all walks with those iterators); what
// cannot be removed stays.
void remove_tree(const std::filesystem::path& path);

}  // namespace ov
