// Listing and pruning backup folders. Deletion failures are never reported:
// a file that stays is only counted as not deleted.
#include "storage/backup/backup_folder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "storage/backup/backup_file.h"
#include "storage/data_dir.h"
#include "storage/error.h"
#include "storage/folder_entries.h"
#include "storage/utf8.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kPrefix = "Orvanta_";
constexpr std::size_t kKeptByTrim = 5;

bool has_backup_extension(const fs::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  // A name that is nothing but ".ovyedek" has no extension at all.
  if (dot == std::string::npos || dot == 0) return false;
  return std::string_view(name).substr(dot + 1) == "ovyedek";
}

std::optional<std::size_t> newest_valid(const std::vector<fs::path>& files) {
  for (std::size_t i = 0; i < files.size(); ++i)
    if (read_backup_manifest(files[i])) return i;
  return std::nullopt;
}

bool delete_file(const fs::path& path) {
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

}  // namespace

Result<std::vector<fs::path>> list_backup_files(const fs::path& folder) {
  std::error_code ec;
  auto status = fs::status(folder, ec);
  if (ec || !fs::exists(status)) return std::vector<fs::path>{};
  auto entries = folder_entries(folder);
  if (!entries) return fail(file_error("backup_not_readable", entries.error()));
  std::vector<fs::path> files;
  // An entry that cannot be read is passed over (the listing ends there).
  for (const FolderEntry& entry : *entries) {
    fs::path path = folder / entry.name;
    if (has_backup_extension(path)) files.push_back(std::move(path));
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
  return files;
}

std::optional<Date> backup_file_date(const fs::path& path) {
  std::string name = path.filename().string();
  if (!is_valid_utf8(name) || !name.starts_with(kPrefix)) return std::nullopt;
  // Ten characters, not ten bytes: the text after the prefix may hold any letter.
  std::string_view rest = std::string_view(name).substr(kPrefix.size());
  std::size_t bytes = 0;
  for (int chars = 0; chars < 10; ++chars) {
    if (bytes >= rest.size()) return std::nullopt;
    ++bytes;
    while (bytes < rest.size() && (static_cast<unsigned char>(rest[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  auto date = parse_date(rest.substr(0, bytes));
  if (!date) return std::nullopt;
  return *date;
}

std::optional<std::size_t> newest_up_to(const std::vector<fs::path>& files, Date today) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto date = backup_file_date(files[i]);
    if (!date || !(today < *date)) return i;
  }
  return std::nullopt;
}

Result<std::uint64_t> trim_backup_folder(const fs::path& folder) {
  auto files = OV_TRY(list_backup_files(folder));
  auto keep = newest_valid(files);
  std::uint64_t deleted = 0;
  for (std::size_t i = kKeptByTrim; i < files.size(); ++i) {
    if (keep && *keep == i) continue;
    if (delete_file(files[i])) ++deleted;
  }
  return deleted;
}

Result<std::uint64_t> prune_backups(const fs::path& folder, std::uint64_t max_total_bytes, std::uint32_t keep_days,
                                    Date today) {
  auto files = OV_TRY(list_backup_files(folder));
  const std::size_t keep = newest_valid(files).value_or(0);
  // A file from a clock set ahead sorts first; the backup just written comes after it.
  const std::optional<std::size_t> current = newest_up_to(files, today);
  const std::int64_t today_days = days_from_date(today);
  std::uint64_t total = 0;
  std::uint64_t deleted = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    std::uint64_t size = fs::file_size(files[i], ec);
    if (ec) size = 0;
    std::uint64_t candidate = total;
    if (__builtin_add_overflow(total, size, &candidate)) candidate = std::numeric_limits<std::uint64_t>::max();

    bool remove = false;
    if (i != 0 && i != keep && i != current) {
      auto date = backup_file_date(files[i]);
      bool expired = keep_days != 0 && date && today_days - days_from_date(*date) > static_cast<std::int64_t>(keep_days);
      bool too_big = max_total_bytes != 0 && candidate > max_total_bytes;
      remove = expired || too_big;
    }
    if (!remove) {
      total = candidate;
    } else if (delete_file(files[i])) {
      ++deleted;
    }
  }
  return deleted;
}

Result<fs::path> take_pre_migration_backup(Connection& connection, const fs::path& data_folder,
                                           std::string_view reason, std::string_view app_version,
                                           const Clock& clock) {
  const fs::path folder = pre_migration_backup_folder(data_folder);
  CreatedBackup created = OV_TRY(create_backup(connection, folder, reason, app_version, clock));
  (void)trim_backup_folder(folder);
  return std::move(created.path);
}

}  // namespace ov
