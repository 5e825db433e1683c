// Fuzzes the backup readers: the archive, the manifest inside it and the
// manifest parser on its own. Whatever the bytes, each ends in a value or
// its own error, and a full read agrees with the manifest-only read.
#include <cstdint>
#include <span>
#include <string_view>

#include "storage/backup/backup_file.h"
#include "storage/backup/manifest.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

bool backup_error(const ov::AppError& e) {
  return e.code == "backup_corrupt" || e.code == "backup_format_unsupported" || e.code == "backup_not_readable";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::check;
  const auto parsed = ov::parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed) {
    const auto again = ov::parse_manifest(ov::manifest_json(*parsed));
    check(again.has_value() && *again == *parsed);
  } else {
    check(parsed.error().code == "backup_corrupt");
  }

  const auto path = ov::fuzz::input_file(data, size, "ovyedek");
  const auto manifest = ov::read_backup_manifest(path);
  std::uint64_t received = 0;
  const auto full = ov::read_backup(path, [&](std::span<const std::byte> piece) -> ov::Status {
    received += piece.size();
    return {};
  });
  if (!manifest) check(backup_error(manifest.error()));
  if (!full) {
    check(backup_error(full.error()));
    return 0;
  }
  check(manifest.has_value() && *manifest == *full);
  check(received == full->database_bytes);
  return 0;
}
