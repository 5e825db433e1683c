// The manifest that describes every backup archive, its exact JSON text, the
// strict reader for it, and the SHA-256 digest text it records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace ov {

struct BackupManifest {
  std::uint32_t format = 1;
  std::string app_version;
  std::int64_t schema_version = 0;
  std::string created_at;
  std::string reason;
  std::uint64_t database_bytes = 0;
  std::string database_sha256;
  std::vector<std::string> book_names;
  std::int64_t entry_count = 0;

  bool operator==(const BackupManifest&) const = default;
};

inline constexpr std::uint32_t kBackupFormat = 1;

// The pretty-printed text of "manifest.json", without a final line break.
std::string manifest_json(const BackupManifest& manifest);

// Reads either the object form (nine keys in any order, other keys skipped,
// none twice) or the array form (exactly nine values in key order). Values
// are only type-checked. Any failure: backup_corrupt.
Result<BackupManifest> parse_manifest(std::string_view text);

// Incremental SHA-256 for data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::byte> data);
  // 64 lowercase hexadecimal digits; the object is spent afterwards.
  std::string hex();

 private:
  void* ctx_;
};

std::string sha256_hex(std::span<const std::byte> data);

}  // namespace ov
