// Reads entries of a backup archive through its central directory (libzip),
// streaming each one in fixed-size pieces and never past a caller's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace ov {

class ZipReader {
 public:
  enum class OpenFailure { not_readable, not_an_archive };
  struct OpenError {
    OpenFailure failure;
    std::string text;
  };

  // not_readable: the file cannot be opened at all; not_an_archive: it opens
  // but holds no readable central directory.
  static std::expected<ZipReader, OpenError> open(const std::filesystem::path& path);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // The uncompressed size the central directory records for the entry of
  // exactly that name; absent when no such entry exists.
  std::optional<std::uint64_t> entry_size(std::string_view name) const;

  using Sink = std::function<Status(std::span<const std::byte>)>;
  // Inflates the entry piece by piece into `sink`. Fails with backup_corrupt
  // on a missing entry, a Deflate or CRC-32 error, more than `limit` bytes, or
  // a length that differs from the recorded size. A sink failure is returned
  // unchanged and stops the read.
  Status read_entry(std::string_view name, std::uint64_t limit, const Sink& sink) const;

 private:
  struct Archive;
  explicit ZipReader(std::unique_ptr<Archive> archive);
  std::unique_ptr<Archive> archive_;
};

}  // namespace ov
