// Compound file reading for the .xls reader.
#include "services/import/compound_file.h"

#include <algorithm>
#include <cstring>

namespace ov {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderIds = 109;
constexpr std::uint32_t kMiniSector = 64;

std::uint64_t u64_at(std::string_view b, std::size_t at) {
  return std::uint64_t{le_u32(b, at)} | std::uint64_t{le_u32(b, at + 4)} << 32;
}

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool same_name(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

}  // namespace

std::optional<CompoundFile> CompoundFile::open(std::string_view bytes) {
  static constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  CompoundFile file(bytes);
  if (!file.load()) return std::nullopt;
  return file;
}

std::string_view CompoundFile::sector(std::uint32_t id) const {
  const std::uint64_t size = std::uint64_t{1} << shift_;
  const std::uint64_t at = (std::uint64_t{id} + 1) << shift_;
  if (id >= sectors_ || at >= bytes_.size()) return {};
  return bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size() - at)));
}

bool CompoundFile::load() {
  const std::uint16_t major = le_u16(bytes_, 0x1A);
  shift_ = le_u16(bytes_, 0x1E);
  if (shift_ != 9 && shift_ != 12) return false;
  const std::uint64_t sector_size = std::uint64_t{1} << shift_;
  if (bytes_.size() <= sector_size) return false;
  sectors_ = static_cast<std::uint32_t>((bytes_.size() - sector_size + sector_size - 1) / sector_size);
  mini_cutoff_ = le_u32(bytes_, 0x38);
  const std::uint32_t ids_per_sector = static_cast<std::uint32_t>(sector_size / 4);

  // The sector table only needs to cover the sectors the file has.
  const std::uint32_t needed = (sectors_ + ids_per_sector - 1) / ids_per_sector;
  const std::uint32_t wanted = std::min(le_u32(bytes_, 0x2C), needed);
  std::vector<std::uint32_t> fat_sectors;
  for (std::size_t i = 0; i < kHeaderIds && fat_sectors.size() < wanted; ++i) {
    const std::uint32_t id = le_u32(bytes_, 0x4C + 4 * i);
    if (id >= sectors_) break;
    fat_sectors.push_back(id);
  }
  std::uint32_t difat = le_u32(bytes_, 0x44);
  for (std::uint32_t steps = 0; fat_sectors.size() < wanted && difat < sectors_ && steps < sectors_; ++steps) {
    const std::string_view s = sector(difat);
    for (std::uint32_t i = 0; i + 1 < ids_per_sector && fat_sectors.size() < wanted; ++i) {
      const std::uint32_t id = le_u32(s, 4 * i);
      if (id < sectors_) fat_sectors.push_back(id);
    }
    difat = le_u32(s, 4 * (ids_per_sector - 1));
  }
  fat_.reserve(std::min<std::uint64_t>(std::uint64_t{fat_sectors.size()} * ids_per_sector, sectors_));
  for (std::uint32_t id : fat_sectors) {
    const std::string_view s = sector(id);
    for (std::size_t i = 0; i + 4 <= s.size() && fat_.size() < sectors_; i += 4) fat_.push_back(le_u32(s, i));
  }
  if (fat_.empty()) return false;

  const auto directory = chain(le_u32(bytes_, 0x30), std::uint64_t{sectors_} << shift_);
  if (!directory || directory->size() < 128) return false;
  for (std::size_t at = 0; at + 128 <= directory->size(); at += 128) {
    const std::string_view raw = std::string_view(*directory).substr(at, 128);
    Entry entry;
    const std::size_t name_bytes = std::min<std::size_t>(le_u16(raw, 0x40), 64);
    for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
      const char16_t c = static_cast<char16_t>(le_u16(raw, i));
      if (c == 0) break;
      entry.name.push_back(c);
    }
    entry.type = static_cast<std::uint8_t>(raw[0x42]);
    entry.start = le_u32(raw, 0x74);
    entry.size = u64_at(raw, 0x78);
    // Version 3 files only have 32 bits of size; the rest may be anything.
    if (major == 3) entry.size &= 0xFFFFFFFF;
    entries_.push_back(std::move(entry));
  }
  if (entries_.empty() || entries_.front().type != 5) return false;

  const std::uint32_t mini_count = le_u32(bytes_, 0x40);
  if (mini_count > 0) {
    const auto table = chain(le_u32(bytes_, 0x3C), std::min<std::uint64_t>(std::uint64_t{mini_count} << shift_,
                                                                             std::uint64_t{sectors_} << shift_));
    if (table)
      for (std::size_t i = 0; i + 4 <= table->size(); i += 4) mini_fat_.push_back(le_u32(*table, i));
  }
  return true;
}

std::optional<std::string> CompoundFile::chain(std::uint32_t start, std::uint64_t size) const {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{sectors_} << shift_)));
  std::uint32_t id = start;
  for (std::uint32_t steps = 0; out.size() < size && id != kEndOfChain; ++steps) {
    if (id >= sectors_ || id >= fat_.size() || steps >= sectors_) return std::nullopt;
    const std::string_view s = sector(id);
    out.append(s.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(s.size(), size - out.size()))));
    id = fat_[id];
  }
  return out;
}

std::optional<std::string> CompoundFile::mini_chain(std::uint32_t start, std::uint64_t size) const {
  std::string out;
  const std::uint64_t available = mini_stream_.size() / kMiniSector;
  std::uint32_t id = start;
  for (std::uint64_t steps = 0; out.size() < size && id != kEndOfChain; ++steps) {
    if (id >= available || id >= mini_fat_.size() || steps >= available) return std::nullopt;
    const std::size_t at = std::size_t{id} * kMiniSector;
    out.append(mini_stream_, at, static_cast<std::size_t>(std::min<std::uint64_t>(kMiniSector, size - out.size())));
    id = mini_fat_[id];
  }
  return out;
}

std::optional<std::string> CompoundFile::stream(std::u16string_view name) {
  for (const Entry& entry : entries_) {
    if (entry.type != 2 || !same_name(entry.name, name)) continue;
    if (entry.size >= mini_cutoff_) return chain(entry.start, entry.size);
    // Small streams live in the mini stream, itself held by the root entry.
    if (mini_stream_.empty()) {
      const Entry& root = entries_.front();
      auto mini = chain(root.start, root.size);
      if (!mini) return std::nullopt;
      mini_stream_ = std::move(*mini);
    }
    return mini_chain(entry.start, entry.size);
  }
  return std::nullopt;
}

}  // namespace ov
