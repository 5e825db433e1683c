// Writes backup archives: standard ZIP, raw Deflate at level 6, a ZIP64 size
// record in every local header, fixed 1980 timestamps and mode 0644.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace ov {

struct ZipEntrySource {
  std::string_view name;  // plain ASCII; no UTF-8 flag is set
  std::span<const std::byte> data;
};

// Creates (or truncates) the archive, writes the entries in order, finishes
// the central directory and syncs the file before closing it. On failure the
// partly written file stays for the caller to delete, and `error_text` says
// what went wrong in words fit for the log.
Status write_zip_archive(const std::filesystem::path& path, std::span<const ZipEntrySource> entries,
                         std::string& error_text);

}  // namespace ov
