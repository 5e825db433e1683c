// Backup settings in the settings store, runs on their terms, and the status.
#include "storage/backup/backup_settings.h"

#include <sys/stat.h>

#include <limits>
#include <optional>
#include <system_error>

#include "core/unicode_text.h"
#include "storage/backup/backup_folder.h"
#include "storage/data_dir.h"
#include "storage/private_files.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/settings.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kAutoEnabled = "backup.auto_enabled";
constexpr std::string_view kFrequencyDays = "backup.frequency_days";
constexpr std::string_view kKeepDays = "backup.keep_days";
constexpr std::string_view kMaxTotalMb = "backup.max_total_mb";
constexpr std::string_view kLocation = "backup.location";
constexpr std::string_view kLastFailureAt = "backup.last_failure_at";
constexpr std::string_view kLastFailureCode = "backup.last_failure_code";

constexpr std::uint64_t kMebibyte = 1'048'576;

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Bytes that are not UTF-8 become U+FFFD, so the text can always be shown.
std::string display_text(const std::string& raw) {
  std::string out;
  for (std::size_t pos = 0; pos < raw.size();) append_utf8(out, next_scalar(raw, pos));
  return out;
}

// The device that holds the folder, or that will hold it: a folder still to
// be created lands on the device of its nearest existing parent.
std::optional<dev_t> device_of(fs::path folder) {
  for (;;) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) return st.st_dev;
    fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
}

bool same_folder(const fs::path& a, const fs::path& b) {
  // Component by component, so separators and a trailing one do not matter.
  auto components = [](const fs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p.lexically_normal()) {
      std::string s = part.string();
      if (!s.empty()) parts.push_back(std::move(s));
    }
    return parts;
  };
  return components(a) == components(b);
}

}  // namespace

Result<std::uint32_t> read_number_setting(Connection& connection, std::string_view key, std::uint32_t fallback) {
  auto value = OV_TRY(get_setting(connection, key));
  if (!value) return fallback;
  return parse_u32(*value).value_or(fallback);
}

Result<BackupSettings> read_backup_settings(Connection& connection) {
  BackupSettings settings;
  auto enabled = OV_TRY(get_setting(connection, kAutoEnabled));
  settings.auto_enabled = !(enabled && *enabled == "0");
  settings.frequency_days = OV_TRY(read_number_setting(connection, kFrequencyDays, 1));
  settings.keep_days = OV_TRY(read_number_setting(connection, kKeepDays, 90));
  settings.max_total_mb = OV_TRY(read_number_setting(connection, kMaxTotalMb, 500));
  auto location = OV_TRY(get_setting(connection, kLocation));
  if (location && !trim_white_space(*location).empty()) settings.location = std::move(location);
  return settings;
}

Result<BackupSettings> save_backup_settings(Connection& connection, const BackupSettings& settings) {
  const std::uint32_t f = settings.frequency_days;
  if ((f != 1 && f != 7 && f != 30) || settings.keep_days > 3650 || settings.max_total_mb > 1'000'000)
    return fail(AppError::validation("invalid_backup_settings"));

  std::string_view trimmed = settings.location ? trim_white_space(*settings.location) : std::string_view();
  if (!trimmed.empty()) {
    const fs::path folder{std::string(trimmed)};
    if (!folder.is_absolute() || create_private_folders(folder))
      return fail(AppError::environment("backup_location_not_writable"));
  }
  // All five settings change together or not at all.
  OV_TRY(unit_of_work(connection, [&]() -> Status {
    if (trimmed.empty()) {
      OV_TRY(delete_setting(connection, kLocation));
    } else {
      OV_TRY(set_setting(connection, kLocation, trimmed));
    }
    OV_TRY(set_setting(connection, kAutoEnabled, settings.auto_enabled ? "1" : "0"));
    OV_TRY(set_setting(connection, kFrequencyDays, std::to_string(settings.frequency_days)));
    OV_TRY(set_setting(connection, kKeepDays, std::to_string(settings.keep_days)));
    OV_TRY(set_setting(connection, kMaxTotalMb, std::to_string(settings.max_total_mb)));
    return {};
  }));
  return read_backup_settings(connection);
}

fs::path effective_backup_folder(const BackupSettings& settings, const fs::path& data_folder) {
  return settings.location ? fs::path(*settings.location) : default_backup_folder(data_folder);
}

Result<CreatedBackup> run_backup(Connection& connection, const fs::path& data_folder, std::string_view app_version,
                                 std::string_view reason, const Clock& clock) {
  BackupSettings settings = OV_TRY(read_backup_settings(connection));
  const fs::path folder = effective_backup_folder(settings, data_folder);
  auto created = create_backup(connection, folder, reason, app_version, clock);
  if (!created) {
    record_backup_failure(connection, created.error().code, clock);
    return created;
  }
  // A backup answered as made has cleared the note of the last failure, or
  // the call fails: the status must not tell of a failure that a newer
  // backup has put right.
  OV_TRY(delete_setting(connection, kLastFailureAt));
  OV_TRY(delete_setting(connection, kLastFailureCode));
  // The names carry the UTC day, so the age is counted in UTC days too: the
  // user's local day would make a backup written before local midnight look
  // a day older (or younger) than it is.
  if (auto today = today_utc(clock)) {
    (void)prune_backups(folder, static_cast<std::uint64_t>(settings.max_total_mb) * kMebibyte, settings.keep_days,
                        *today);
  }
  return created;
}

void record_backup_failure(Connection& connection, std::string_view code, const Clock& clock) {
  auto at = now_timestamp(clock);
  if (!at) return;
  // The note stays when the call around it rolls back for the failure.
  keep_past_roll_back(connection, [at = std::move(*at), code = std::string(code)](Connection& c) -> Status {
    (void)set_setting(c, kLastFailureAt, at);
    (void)set_setting(c, kLastFailureCode, code);
    return {};
  });
}

Result<BackupStatus> backup_status(Connection& connection, const fs::path& data_folder, const Clock& clock) {
  BackupStatus status;
  status.settings = OV_TRY(read_backup_settings(connection));
  const fs::path folder = effective_backup_folder(status.settings, data_folder);
  // A file dated after today (written while the clock ran ahead) is not the
  // last backup taken. A clock beyond the last date leaves no file after it.
  const Date today = today_utc(clock).value_or(*date_from_days(kMaxDayNumber));
  auto newest_of = [&](const std::vector<fs::path>& files) -> std::optional<fs::path> {
    const auto at = newest_up_to(files, today);
    if (!at) return std::nullopt;
    return files[*at];
  };

  auto files = list_backup_files(folder).value_or(std::vector<fs::path>{});
  status.backup_count = files.size();
  std::optional<fs::path> newest = newest_of(files);
  // While the user's folder cannot be written the automatic backups go to the
  // default folder; the last backup that exists may stand there.
  const fs::path fallback = default_backup_folder(data_folder);
  if (status.settings.location && !same_folder(folder, fallback)) {
    auto kept = newest_of(list_backup_files(fallback).value_or(std::vector<fs::path>{}));
    if (kept && (!newest || kept->filename().native() > newest->filename().native())) newest = std::move(kept);
  }
  if (newest) {
    if (auto manifest = read_backup_manifest(*newest)) status.last_backup_at = manifest->created_at;
    status.last_backup_date = backup_file_date(*newest);
    status.last_backup_file = display_text(newest->filename().string());
  }
  status.location = display_text(folder.string());

  for (const auto& file : list_backup_files(folder).value_or(std::vector<fs::path>{})) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (!ec && __builtin_add_overflow(status.total_bytes, size, &status.total_bytes))
      status.total_bytes = std::numeric_limits<std::uint64_t>::max();
  }

  // What cannot be told counts as the same disk, so the warning errs on the side of showing.
  const auto folder_device = device_of(folder);
  const auto data_device = device_of(data_folder);
  status.same_disk_as_data = !folder_device || !data_device || *folder_device == *data_device;
  status.location_looks_synced = looks_cloud_synced(folder);
  status.last_failure_at = OV_TRY(get_setting(connection, kLastFailureAt));
  status.last_failure_code = OV_TRY(get_setting(connection, kLastFailureCode));
  return status;
}

bool same_backup_folder(const fs::path& a, const fs::path& b) { return same_folder(a, b); }

}  // namespace ov
