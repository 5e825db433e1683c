// Verifying a picked backup and restoring it over the application database.
#include "storage/backup/restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/contain_faults.h"
#include "core/log.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/verification_copies.h"
#include "storage/connection_files.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/migrations.h"
#include "storage/private_files.h"
#include "storage/sqlite_file.h"
#include "storage/whole_file.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kLogModule = "ov_storage::backup";

AppError corrupt() { return AppError::integrity("backup_corrupt"); }

std::error_code last_error() { return {errno, std::generic_category()}; }

// What a raw copy reads: its bytes in order, handed to the sink.
using CopySource = std::function<std::error_code(const FileBytesSink& sink)>;

// A file that no connection of this process has open, read with a
// descriptor of its own; nothing when it cannot be opened. A file a
// connection holds is refused without being opened: closing the descriptor
// would drop the connection's locks.
std::expected<CopySource, std::error_code> closed_file(const fs::path& path) {
  if (opened_by_a_connection(path)) return std::unexpected(std::make_error_code(std::errc::device_or_resource_busy));
  struct Descriptor {
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
    int fd = -1;
  };
  // Its owner first, so that no allocation can fail while the descriptor is loose.
  auto in = std::make_shared<Descriptor>();
  in->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in->fd < 0) return std::unexpected(last_error());
  return [in = std::move(in)](const FileBytesSink& sink) -> std::error_code {
    std::array<std::byte, 64 * 1024> buf{};
    for (;;) {
      ssize_t n = ::read(in->fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return last_error();
      if (n == 0) return {};
      if (!sink(std::span(buf.data(), static_cast<std::size_t>(n)))) return {};
    }
  };
}

// A file as SQLite holds it, read with SQLite's descriptor.
CopySource through_sqlite(std::shared_ptr<const SqliteFile> file) {
  return [file = std::move(file)](const FileBytesSink& sink) -> std::error_code {
    std::vector<std::byte> buf(64 * 1024);
    if (!file->read(buf, sink)) return std::make_error_code(std::errc::io_error);
    return {};
  };
}

// Byte-for-byte copy, synced before it counts as written. An exclusive copy
// never opens a file that exists: file_exists then, and nothing is written.
std::error_code copy_synced(const CopySource& source, const fs::path& to, bool exclusive) {
  int out = open_private(to, O_WRONLY | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC));
  if (out < 0) return last_error();
  std::error_code written;
  const std::error_code read = source([&](std::span<const std::byte> piece) {
    if (write_all(out, piece)) return true;
    written = last_error();
    return false;
  });
  std::error_code error = written ? written : read;
  if (!error && ::fsync(out) != 0) error = last_error();
  if (::close(out) != 0 && !error) error = last_error();
  return error;
}

std::error_code copy_file_synced(const fs::path& from, const fs::path& to, bool exclusive) {
  auto source = closed_file(from);
  if (!source) return source.error();
  return copy_synced(*source, to, exclusive);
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

// What a raw copy of the database reads: through the handles of the open
// connection while there is one, else the files as they lie (the caller
// closed its connection).
struct RawSources {
  CopySource database;
  std::optional<CopySource> log;
  std::optional<CopySource> shared_memory;
};

std::expected<RawSources, std::error_code> raw_sources(const fs::path& database, Connection* live) {
  RawSources sources;
  if (live) {
    sources.database = through_sqlite(std::make_shared<const SqliteFile>(SqliteFile::database_of(*live)));
    if (auto log = SqliteFile::log_of(*live)) {
      sources.log = through_sqlite(std::make_shared<const SqliteFile>(std::move(*log)));
      sources.shared_memory = [live](const FileBytesSink& sink) {
        return read_shared_memory(*live, sink) ? std::error_code() : std::make_error_code(std::errc::io_error);
      };
    }
    return sources;
  }
  auto file = closed_file(database);
  if (!file) return std::unexpected(file.error());
  sources.database = std::move(*file);
  for (auto [suffix, source] : {std::pair{"-wal", &sources.log}, std::pair{"-shm", &sources.shared_memory}}) {
    const fs::path companion = database_companion(database, suffix);
    if (!file_exists(companion)) continue;
    auto opened = closed_file(companion);
    if (!opened) return std::unexpected(opened.error());
    *source = std::move(*opened);
  }
  return sources;
}

// A raw copy of the database with its write-ahead log and shared-memory file,
// kept when the database cannot be backed up: the log may hold committed
// changes, and the swap deletes it beside the live file.
Result<fs::path> copy_current_raw(const fs::path& database, Connection* live, const fs::path& folder,
                                  const Clock& clock) {
  std::error_code ec = create_private_folders(folder);
  if (ec) return fail(file_error("backup_failed", ec));
  std::string stamp = OV_TRY(file_timestamp(clock));
  auto sources = raw_sources(database, live);
  if (!sources) return fail(file_error("backup_failed", sources.error()));
  // A raw copy kept by an earlier restore of the same second is never overwritten.
  fs::path copy;
  for (unsigned n = 1;; ++n) {
    copy = folder / ("Orvanta_" + stamp + "_bozuk" + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".db");
    ec = copy_synced(sources->database, copy, true);
    if (ec != std::errc::file_exists) break;
  }
  // A copy that could not be made whole (a full disk) is no copy: it goes.
  if (ec) {
    remove_database_files(copy);
    return fail(file_error("backup_failed", ec));
  }
  for (auto [suffix, source] : {std::pair{"-wal", &sources->log}, std::pair{"-shm", &sources->shared_memory}}) {
    if (!*source) continue;
    ec = copy_synced(**source, database_companion(copy, suffix), false);
    if (ec) {
      remove_database_files(copy);
      return fail(file_error("backup_failed", ec));
    }
  }
  return copy;
}

// Keeps the live file reachable under the replaced name without moving it:
// until the one rename below, orvanta.db is the old database.
std::error_code keep_replaced(const fs::path& database, const fs::path& replaced) {
  std::error_code ec;
  fs::create_hard_link(database, replaced, ec);
  if (!ec) return ec;
  return copy_file_synced(database, replaced, false);
}

AppError newer_version(const BackupManifest& manifest) {
  AppError error = AppError::business_rule("backup_from_newer_version");
  error = with_param(std::move(error), "app", std::to_string(kLatestSchemaVersion));
  return with_param(std::move(error), "backup", std::to_string(manifest.schema_version));
}

// Reads the backup completely into `copy` (under the data folder) and runs
// the copy through every integrity check: what verify_backup_file promises.
// A schema newer than this program's is refused before anything is written;
// a copy that cannot be written fails with `write_failure_code`. On failure
// the copy is gone.
Result<BackupManifest> read_and_verify(const fs::path& data_folder, const fs::path& backup_path, const fs::path& copy,
                                       std::string_view write_failure_code) {
  const BackupManifest claimed = OV_TRY(read_backup_manifest(backup_path));
  if (claimed.format == kBackupFormat && claimed.schema_version > kLatestSchemaVersion) {
    // A damaged archive is called damaged first, as the full read would.
    OV_TRY(read_backup(backup_path, [](std::span<const std::byte>) -> Status { return {}; }));
    return fail(newer_version(claimed));
  }
  if (auto ec = create_private_folders(database_file_path(data_folder).parent_path()))
    return fail(file_error(write_failure_code, ec));
  // Copies that ended processes left there take the room this one needs.
  sweep_verification_copies(copy.parent_path());
  auto checked = [&]() -> Result<BackupManifest> {
    BackupManifest manifest = OV_TRY(read_backup_into_file(backup_path, copy, write_failure_code, false));
    if (manifest.schema_version > kLatestSchemaVersion) return fail(newer_version(manifest));
    auto facts = verify_snapshot(copy);
    // A copy the disk had no room to open is no sign of a damaged backup.
    if (!facts && facts.error().code == "disk_full") return fail(file_error(write_failure_code, "disk full"));
    if (!facts) return fail(corrupt());
    if (facts->schema_version != manifest.schema_version || facts->entry_count != manifest.entry_count)
      return fail(corrupt());
    return manifest;
  }();
  if (!checked) remove_database_files(copy);
  return checked;
}

// The verified copy made ready to take the database's place: migrated when
// it is older (and checked in full again then), one closed file on disk.
Status ready_incoming(const fs::path& incoming) {
  Connection connection = OV_TRY(open_database(incoming));
  auto migrated = OV_TRY(run_migrations(connection));
  // An unmigrated copy has just passed every check; a migrated one is checked anew.
  if (migrated.from != migrated.to) OV_TRY(check_database(OV_TRY(collect_integrity_problems(connection, incoming))));
  OV_TRY(connection.exec("PRAGMA journal_mode = DELETE;"));
  OV_TRY(checkpoint_wal(std::move(connection)));
  // Synced before it can take the database's place.
  const int fd = ::open(incoming.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const std::error_code why(synced ? 0 : errno, std::generic_category());
  if (fd >= 0) ::close(fd);
  if (!synced) return fail(file_error("restore_failed", why));
  return {};
}

Result<BackupManifest> prepare_incoming(const fs::path& data_folder, const fs::path& backup_path,
                                        const fs::path& incoming) {
  remove_database_files(incoming);  // a leftover of an interrupted restore
  // The backup was read whole before its copy is written: a copy that cannot
  // be written (a full disk) is the restore's failure, not the backup's.
  BackupManifest manifest = OV_TRY(read_and_verify(data_folder, backup_path, incoming, "restore_failed"));
  if (auto ready = ready_incoming(incoming); !ready) {
    remove_database_files(incoming);
    return fail(std::move(ready).error());
  }
  return manifest;
}

// The current database saved through the application's open connection: a
// regular backup, or, when the database fails its checks, a raw copy with its
// log files (nothing writes while the caller holds the database mutex).
Result<fs::path> save_through(Connection& live, const fs::path& data_folder, std::string_view app_version,
                              const Clock& clock) {
  const fs::path folder = pre_restore_backup_folder(data_folder);
  auto created = create_backup(live, folder, "pre-restore", app_version, clock);
  if (created) return std::move(created->path);
  if (created.error().code == "backup_failed") return fail(std::move(created).error());
  return copy_current_raw(database_file_path(data_folder), &live, folder, clock);
}

// The current database saved by opening its file, as a restore without an
// open connection must: a raw copy first, kept only when no backup can be made.
Result<std::optional<fs::path>> save_file(const fs::path& data_folder, std::string_view app_version,
                                          const Clock& clock) {
  const fs::path database = database_file_path(data_folder);
  if (!file_exists(database)) return std::optional<fs::path>();
  // The raw copy comes first: opening a damaged file can already discard
  // its write-ahead log, and with it changes that exist nowhere else.
  const fs::path saved_folder = pre_restore_backup_folder(data_folder);
  auto raw = copy_current_raw(database, nullptr, saved_folder, clock);
  auto saved = back_up_current(database, saved_folder, app_version, clock);
  if (saved || saved.error().code == "backup_failed") {
    if (raw) remove_database_files(*raw);
    return std::optional<fs::path>(OV_TRY(std::move(saved)));
  }
  return std::optional<fs::path>(OV_TRY(std::move(raw)));
}

fs::path incoming_path(const fs::path& data_folder) {
  fs::path incoming = database_file_path(data_folder);
  incoming.replace_extension("db.incoming");
  return incoming;
}

fs::path replaced_path(const fs::path& data_folder) {
  fs::path replaced = database_file_path(data_folder);
  replaced.replace_extension("db.replaced");
  return replaced;
}

}  // namespace

fs::path pre_restore_backup_folder(const fs::path& data_folder) { return data_folder / "backups" / "pre-restore"; }

PreparedRestore::PreparedRestore(PreparedRestore&& other) noexcept
    : manifest(std::move(other.manifest)),
      pre_restore_backup(std::move(other.pre_restore_backup)),
      saved(other.saved),
      incoming_(std::exchange(other.incoming_, {})) {}

PreparedRestore& PreparedRestore::operator=(PreparedRestore&& other) noexcept {
  if (this != &other) {
    if (!incoming_.empty()) remove_database_files(incoming_);
    manifest = std::move(other.manifest);
    pre_restore_backup = std::move(other.pre_restore_backup);
    saved = other.saved;
    incoming_ = std::exchange(other.incoming_, {});
  }
  return *this;
}

PreparedRestore::~PreparedRestore() {
  if (!incoming_.empty()) remove_database_files(incoming_);
}

Result<BackupManifest> verify_backup_file(const fs::path& data_folder, const fs::path& backup_path,
                                          const Clock& clock) {
  std::string stamp = OV_TRY(file_timestamp(clock));
  // Removed when it goes, whatever ends the check.
  const VerificationCopy copy(database_file_path(data_folder).parent_path(), stamp);
  return read_and_verify(data_folder, backup_path, copy.path(), "backup_not_readable");
}

Result<PreparedRestore> prepare_restore(const fs::path& data_folder, const fs::path& backup_path,
                                        std::string_view app_version, Connection* live, const Clock& clock) {
  OV_TRY(prepare_data_folder(data_folder));
  const fs::path incoming = incoming_path(data_folder);
  std::optional<Result<BackupManifest>> manifest;
  std::optional<Result<fs::path>> saved;
  // A fault (out of memory) on either side fails the restore before it
  // changed anything, and takes back what it wrote: the incoming copy and
  // the saved copy of the current database, which nothing needs then.
  try {
    ThreadFault read_fault;
    {
      // Reading the backup and saving the current database touch different
      // files and take about as long: they run at the same time.
      auto read = [&] { read_fault.run([&] { manifest = prepare_incoming(data_folder, backup_path, incoming); }); };
      std::jthread reader;
      try {
        reader = std::jthread(read);
      } catch (...) {
        read();
      }
      if (live) saved = save_through(*live, data_folder, app_version, clock);
    }
    read_fault.rethrow_if_any();
  } catch (...) {
    log_contained_fault(kLogModule, "geri yüklenecek yedek hazırlanamadı");
    remove_database_files(incoming);
    if (saved && *saved) remove_database_files(**saved);
    return fail(AppError::environment("restore_failed"));
  }
  // A backup that fails its checks is answered as such, and the copy of the
  // current database taken for it is not needed.
  if (!*manifest) {
    if (saved && *saved) remove_database_files(**saved);
    return fail(std::move(*manifest).error());
  }
  PreparedRestore prepared;
  prepared.incoming_ = incoming;
  prepared.manifest = std::move(**manifest);
  if (saved) {
    prepared.pre_restore_backup = OV_TRY(std::move(*saved));
    prepared.saved = true;
  }
  return prepared;
}

namespace {

// The swap itself; `incoming_slot` is the prepared restore's incoming file,
// cleared once that file has become the database.
Result<RestoreOutcome> swap_in(const fs::path& data_folder, const PreparedRestore& prepared, fs::path& incoming_slot,
                               std::string_view app_version, const Clock& clock) {
  RestoreOutcome outcome;
  outcome.manifest = prepared.manifest;
  outcome.pre_restore_backup = prepared.saved ? prepared.pre_restore_backup
                                              : OV_TRY(save_file(data_folder, app_version, clock));

  const fs::path database = database_file_path(data_folder);
  const fs::path folder = database.parent_path();
  const fs::path incoming = incoming_slot;
  fs::path replaced = database;
  replaced.replace_extension("db.replaced");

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
  incoming_slot.clear();  // it is the database now
  // The swap has happened, and nothing after it may fail the restore: a
  // folder that cannot be synced is only logged.
  try {
    (void)sync_folder(folder, "restore_failed");
  } catch (...) {
    log_contained_fault(kLogModule, "geri yükleme klasörü diske yazılamadı");
  }
  fs::remove(replaced, ec);
  return outcome;
}

}  // namespace

Result<RestoreOutcome> finish_restore(const fs::path& data_folder, PreparedRestore prepared,
                                      std::string_view app_version, const Clock& clock) {
  // A fault (out of memory) can only come before the swap, which leaves the
  // database as it was; the incoming copy goes with `prepared`.
  try {
    return swap_in(data_folder, prepared, prepared.incoming_, app_version, clock);
  } catch (...) {
    log_contained_fault(kLogModule, "geri yükleme iç hatayla bitti");
    ::unlink(replaced_path(data_folder).c_str());
    return fail(AppError::environment("restore_failed"));
  }
}

Result<RestoreOutcome> restore_database(const fs::path& data_folder, const fs::path& backup_path,
                                        std::string_view app_version, const Clock& clock) {
  PreparedRestore prepared = OV_TRY(prepare_restore(data_folder, backup_path, app_version, nullptr, clock));
  return finish_restore(data_folder, std::move(prepared), app_version, clock);
}

void sweep_restore_leftovers(const fs::path& data_folder) noexcept {
  try {
    remove_database_files(incoming_path(data_folder));
    ::unlink(replaced_path(data_folder).c_str());
  } catch (...) {
    log_contained_fault(kLogModule, "geri yükleme artıkları silinemedi");
  }
}

}  // namespace ov
