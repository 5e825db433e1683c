// Claims of verification copies, and the sweep of copies whose process ended.
#include "storage/backup/verification_copies.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "storage/backup/backup_file.h"
#include "storage/folder_entries.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kPrefix = ".dogrula-";
constexpr std::string_view kStampShape = "YYYY-MM-DD_HHMMSS";
// A process whose identifier a copy carries, started this long after the
// copy was named, is another process that was given the same identifier;
// the margin absorbs the wall clock being set while the system ran.
constexpr std::time_t kStartMargin = 60;

// The copies this process has claimed and not yet removed, by full path.
struct Claims {
  std::mutex mutex;
  std::vector<std::string> paths;
};

Claims& claims() {
  static Claims c;
  return c;
}

struct CopyName {
  pid_t pid = 0;
  std::time_t named_at = 0;
  std::size_t base_length = 0;  // the name up to and including ".db"
};

bool digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "YYYY-MM-DD_HHMMSS" in UTC.
std::optional<std::time_t> stamp_time(std::string_view stamp) {
  if (stamp.size() != kStampShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (digit != (kStampShape[i] >= 'A' && kStampShape[i] <= 'Z') || (!digit && stamp[i] != kStampShape[i]))
      return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = *number<int>(stamp.substr(0, 4)) - 1900;
  tm.tm_mon = *number<int>(stamp.substr(5, 2)) - 1;
  tm.tm_mday = *number<int>(stamp.substr(8, 2));
  tm.tm_hour = *number<int>(stamp.substr(11, 2));
  tm.tm_min = *number<int>(stamp.substr(13, 2));
  tm.tm_sec = *number<int>(stamp.substr(15, 2));
  return timegm(&tm);
}

// ".dogrula-" pid "-" stamp, an optional "-" and a copy number, ".db", and
// nothing or a companion's suffix.
std::optional<CopyName> parse_copy_name(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash))) return std::nullopt;
  auto pid = number<pid_t>(rest.substr(0, dash));
  if (!pid || *pid <= 0) return std::nullopt;
  rest = rest.substr(dash + 1);
  auto named_at = stamp_time(rest.substr(0, std::min(rest.size(), kStampShape.size())));
  if (!named_at) return std::nullopt;
  rest = rest.substr(kStampShape.size());
  const std::size_t db = rest.find(".db");
  if (db == std::string_view::npos) return std::nullopt;
  if (db != 0 && !(rest[0] == '-' && digits(rest.substr(1, db - 1)))) return std::nullopt;
  const std::string_view suffix = rest.substr(db + 3);
  if (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal") return std::nullopt;
  return CopyName{*pid, *named_at, name.size() - suffix.size()};
}

// When the process started, in seconds since 1970; nothing when /proc does not say.
std::optional<std::time_t> process_start(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses itself.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view fields = std::string_view(line).substr(close + 1);
  // The fields after the name are numbered from 3; the start is field 22, in clock ticks since boot.
  std::string_view start;
  for (int field = 3; field <= 22; ++field) {
    fields.remove_prefix(std::min(fields.find_first_not_of(' '), fields.size()));
    const std::size_t end = std::min(fields.find(' '), fields.size());
    start = fields.substr(0, end);
    fields.remove_prefix(end);
  }
  auto ticks = number<unsigned long long>(start);
  const long per_second = ::sysconf(_SC_CLK_TCK);
  std::ifstream system_stat("/proc/stat");
  std::optional<std::time_t> boot;
  while (std::getline(system_stat, line)) {
    if (line.starts_with("btime ")) boot = number<std::time_t>(std::string_view(line).substr(6));
  }
  if (!ticks || !boot || per_second <= 0) return std::nullopt;
  return *boot + static_cast<std::time_t>(*ticks / static_cast<unsigned long long>(per_second));
}

// Whether the process named by the copy may still be checking it.
bool other_process_may_own(const CopyName& copy) {
  if (::kill(copy.pid, 0) != 0 && errno == ESRCH) return false;
  const auto started = process_start(copy.pid);
  return !started || *started <= copy.named_at + kStartMargin;
}

bool claimed(const Claims& c, const std::string& path) {
  return std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end();
}

void sweep(const fs::path& folder) {
  auto entries = folder_entries(folder);
  if (!entries) return;
  const pid_t self = ::getpid();
  std::vector<fs::path> theirs;
  std::vector<fs::path> ours;
  for (const FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    const std::optional<CopyName> copy = parse_copy_name(name);
    if (!copy) continue;
    fs::path base = folder / name.substr(0, copy->base_length);
    std::vector<fs::path>& list = copy->pid == self ? ours : theirs;
    if (std::find(list.begin(), list.end(), base) != list.end()) continue;
    if (copy->pid != self && other_process_may_own(*copy)) continue;
    list.push_back(std::move(base));
  }
  for (const fs::path& copy : theirs) remove_database_files(copy);
  // Under the claims' lock, so that no claim of the same name can begin
  // between the look and the removal.
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  for (const fs::path& copy : ours) {
    if (!claimed(c, copy.native())) remove_database_files(copy);
  }
}

}  // namespace

VerificationCopy::VerificationCopy(const fs::path& folder, std::string_view file_timestamp) {
  const std::string base = std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::string(file_timestamp);
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  for (unsigned n = 1;; ++n) {
    fs::path candidate = folder / (base + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".db");
    if (claimed(c, candidate.native())) continue;
    c.paths.push_back(candidate.native());
    path_ = std::move(candidate);
    return;
  }
}

VerificationCopy::~VerificationCopy() {
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  // Removed before the name is given up, so that a new claim of it never
  // meets files that are still being removed.
  remove_database_files(path_);
  std::erase(c.paths, path_.native());
}

void sweep_verification_copies(const fs::path& folder) noexcept {
  try {
    sweep(folder);
  } catch (...) {
    log_contained_fault("ov_storage::backup", "doğrulama kopyaları silinemedi");
  }
}

}  // namespace ov
