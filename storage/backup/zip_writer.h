// Writes backup archives: standard ZIP, raw Deflate at level 6, a ZIP64 size
// record in every local header, fixed 1980 timestamps and mode 0644.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace ov {

// An entry's data deflated before its archive is written, so that the work
// can go on while something else does; written as it stands.
struct DeflatedEntry {
  std::vector<std::byte> compressed;
  std::uint32_t crc = 0;
  std::uint64_t uncompressed = 0;
  bool ok = false;  // false when zlib refused or memory ran out
};

// Raw Deflate at level 6 in pieces of 1 MiB on up to eight threads, each
// primed with the 32 KiB before it and ended by a sync flush: one valid
// Deflate stream, laid out as pigz lays it out.
DeflatedEntry deflate_entry(std::span<const std::byte> data);

// A file deflated beforehand into a file of its own, as deflate_entry would
// deflate its bytes, without holding more than a few pieces of either.
struct DeflatedFile {
  std::filesystem::path path;  // the raw Deflate stream
  std::uint32_t crc = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t compressed = 0;
  bool ok = false;
  std::string error;  // what went wrong, for the log, when not ok
};

// Deflates the file at `source` into `destination` (created or truncated),
// handing every byte of the source to `on_input` in order on the way.
DeflatedFile deflate_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const std::function<void(std::span<const std::byte>)>& on_input);

struct ZipEntrySource {
  std::string_view name;  // plain ASCII; no UTF-8 flag is set
  std::span<const std::byte> data;
  const DeflatedEntry* deflated = nullptr;  // deflate_entry(data), when done beforehand
  const DeflatedFile* deflated_file = nullptr;  // instead of data: what deflate_file made
};

// Creates (or truncates) the archive, writes the entries in order, finishes
// the central directory and syncs the file before closing it. On failure the
// partly written file stays for the caller to delete, and `error_text` says
// what went wrong in words fit for the log.
Status write_zip_archive(const std::filesystem::path& path, std::span<const ZipEntrySource> entries,
                         std::string& error_text);

}  // namespace ov
