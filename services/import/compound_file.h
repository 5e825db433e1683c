// Streams of a compound file (the container of .xls workbooks): its header,
// sector tables and directory, read from bytes in memory. Every chain is
// followed at most as many steps as the file has sectors and every size is
// cut to what the file really holds, so a damaged or hostile file can make
// it neither loop nor allocate beyond the file's own size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// Little-endian fields of the compound file and of the records it holds;
// a field that runs past the bytes reads as 0.
inline std::uint16_t le_u16(std::string_view b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t le_u32(std::string_view b, std::size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return std::uint32_t{le_u16(b, at)} | std::uint32_t{le_u16(b, at + 2)} << 16;
}

class CompoundFile {
 public:
  // Nothing when the bytes are no compound file or its tables are unusable.
  static std::optional<CompoundFile> open(std::string_view bytes);

  // The content of the stream with that name (ASCII letters compared
  // regardless of case); nothing when there is none or it cannot be read.
  std::optional<std::string> stream(std::u16string_view name);

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {}
  bool load();
  std::optional<std::string> chain(std::uint32_t start, std::uint64_t size) const;
  std::optional<std::string> mini_chain(std::uint32_t start, std::uint64_t size) const;
  std::string_view sector(std::uint32_t id) const;

  std::string_view bytes_;
  std::uint32_t shift_ = 9;
  std::uint32_t sectors_ = 0;  // whole or partial sectors after the header
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::string mini_stream_;
  std::vector<Entry> entries_;
};

}  // namespace ov
