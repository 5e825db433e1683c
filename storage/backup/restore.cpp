// Verifying a picked backup and restoring it over the application database.
#include "storage/backup/restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "storage/backup/backup_file.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/migrations.h"
#include "storage/private_files.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

AppError corrupt() { return AppError::integrity("backup_corrupt"); }

// Byte-for-byte copy, synced before it counts as written. An exclusive copy
// never opens a file that exists: file_exists then, and nothing is written.
std::error_code copy_file_synced(const fs::path& from, const fs::path& to, bool exclusive) {
  const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  int out = open_private(to, O_WRONLY | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC));
  if (out < 0) {
    auto error = last_error();
    ::close(in);
    return error;
  }
  std::array<char, 64 * 1024> buf{};
  std::error_code error;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = last_error();
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n && !error;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device);
        break;
      }
      done += w;
    }
    if (error) break;
  }
  if (!error && ::fsync(out) != 0) error = last_error();
  ::close(in);
  if (::close(out) != 0 && !error) error = last_error();
  return error;
}

bool file_exists(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

// The current database as a regular backup, or the first failure among
// opening it, backing it up and closing it.
Result<fs::path> back_up_current(const fs::path& database, const fs::path& folder, std::string_view app_version,
                                 const Clock& clock) {
  Connection connection = OV_TRY(open_database(database));
  auto created = create_backup(connection, folder, "pre-restore", app_version, clock);
  auto closed = checkpoint_wal(std::move(connection));
  if (!created) return fail(std::move(created).error());
  if (!closed) return fail(std::move(closed).error());
  return created->path;
}

// A raw copy of the database with its write-ahead log and shared-memory file,
// kept when the database cannot be backed up: the log may hold committed
// changes, and the swap deletes it beside the live file.
Result<fs::path> copy_current_raw(const fs::path& database, const fs::path& folder, const Clock& clock) {
  std::error_code ec = create_private_folders(folder);
  if (ec) return fail(file_error("backup_failed", ec));
  std::string stamp = OV_TRY(file_timestamp(clock));
  // A raw copy kept by an earlier restore of the same second is never overwritten.
  fs::path copy;
  for (unsigned n = 1;; ++n) {
    copy = folder / ("Orvanta_" + stamp + "_bozuk" + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".db");
    ec = copy_file_synced(database, copy, true);
    if (ec != std::errc::file_exists) break;
  }
  if (ec) return fail(file_error("backup_failed", ec));
  for (std::string_view suffix : {"-wal", "-shm"}) {
    fs::path companion = database_companion(database, suffix);
    if (!file_exists(companion)) continue;
    ec = copy_file_synced(companion, database_companion(copy, suffix), false);
    if (ec) return fail(file_error("backup_failed", ec));
  }
  return copy;
}

// Migrates and checks the incoming database, leaving it as one closed file.
Status prepare_incoming(const fs::path& incoming) {
  Connection connection = OV_TRY(open_database(incoming));
  auto migrated = OV_TRY(run_migrations(connection));
  auto problems = OV_TRY(migrated.from == migrated.to ? quick_check(connection) : collect_integrity_problems(connection));
  OV_TRY(check_database(std::move(problems)));
  OV_TRY(connection.exec("PRAGMA journal_mode = DELETE;"));
  return checkpoint_wal(std::move(connection));
}

// Keeps the live file reachable under the replaced name without moving it:
// until the one rename below, orvanta.db is the old database.
std::error_code keep_replaced(const fs::path& database, const fs::path& replaced) {
  std::error_code ec;
  fs::create_hard_link(database, replaced, ec);
  if (!ec) return ec;
  return copy_file_synced(database, replaced, false);
}

}  // namespace

fs::path pre_restore_backup_folder(const fs::path& data_folder) { return data_folder / "backups" / "pre-restore"; }

Result<BackupManifest> verify_backup_file(const fs::path& data_folder, const fs::path& backup_path,
                                          const Clock& clock) {
  // The full read, without keeping the database bytes anywhere.
  BackupManifest manifest = OV_TRY(read_backup(backup_path, [](std::span<const std::byte>) -> Status { return {}; }));
  if (manifest.schema_version > kLatestSchemaVersion) {
    AppError error = AppError::business_rule("backup_from_newer_version");
    error = with_param(std::move(error), "app", std::to_string(kLatestSchemaVersion));
    return fail(with_param(std::move(error), "backup", std::to_string(manifest.schema_version)));
  }
  std::string stamp = OV_TRY(file_timestamp(clock));
  const fs::path folder = database_file_path(data_folder).parent_path();
  if (auto ec = create_private_folders(folder)) return fail(file_error("backup_not_readable", ec));
  const fs::path copy = folder / (".dogrula-" + std::to_string(::getpid()) + "-" + stamp + ".db");

  auto checked = [&]() -> Status {
    OV_TRY(read_backup_into_file(backup_path, copy, "backup_not_readable", false));
    auto facts = verify_snapshot(copy);
    if (!facts) return fail(corrupt());
    if (facts->schema_version != manifest.schema_version || facts->entry_count != manifest.entry_count)
      return fail(corrupt());
    return {};
  }();
  remove_database_files(copy);
  OV_TRY(checked);
  return manifest;
}

Result<RestoreOutcome> restore_database(const fs::path& data_folder, const fs::path& backup_path,
                                        std::string_view app_version, const Clock& clock) {
  RestoreOutcome outcome;
  outcome.manifest = OV_TRY(verify_backup_file(data_folder, backup_path, clock));
  OV_TRY(prepare_data_folder(data_folder));

  const fs::path database = database_file_path(data_folder);
  const fs::path folder = database.parent_path();
  fs::path incoming = database;
  incoming.replace_extension("db.incoming");
  fs::path replaced = database;
  replaced.replace_extension("db.replaced");

  if (file_exists(database)) {
    // The raw copy comes first: opening a damaged file can already discard
    // its write-ahead log, and with it changes that exist nowhere else.
    const fs::path saved_folder = pre_restore_backup_folder(data_folder);
    auto raw = copy_current_raw(database, saved_folder, clock);
    auto saved = back_up_current(database, saved_folder, app_version, clock);
    if (saved || saved.error().code == "backup_failed") {
      if (raw) remove_database_files(*raw);
      outcome.pre_restore_backup = OV_TRY(std::move(saved));
    } else {
      outcome.pre_restore_backup = OV_TRY(std::move(raw));
    }
  }

  // The backup is read a second time straight into the incoming file.
  OV_TRY(read_backup_into_file(backup_path, incoming, "restore_failed", true));
  if (auto prepared = prepare_incoming(incoming); !prepared) {
    remove_database_files(incoming);
    return fail(std::move(prepared).error());
  }

  std::error_code ec;
  fs::remove(replaced, ec);
  const bool had_database = file_exists(database);
  if (had_database) {
    if (auto kept = keep_replaced(database, replaced)) {
      fs::remove(incoming, ec);
      fs::remove(replaced, ec);
      return fail(file_error("restore_failed", kept));
    }
  }
  // A stale log beside the new file would be replayed into it.
  fs::remove(database_companion(database, "-wal"), ec);
  fs::remove(database_companion(database, "-shm"), ec);
  fs::rename(incoming, database, ec);
  if (ec) {
    AppError error = file_error("restore_failed", ec);
    fs::remove(incoming, ec);
    fs::remove(replaced, ec);
    return fail(std::move(error));
  }
  // The swap has happened; a folder that cannot be synced is only logged.
  (void)sync_folder(folder, "restore_failed");
  fs::remove(replaced, ec);
  return outcome;
}

}  // namespace ov
