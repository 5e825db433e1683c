// Writing a backup archive from the live database and reading one back.
#include "storage/backup/backup_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "core/clock.h"
#include "core/contain_faults.h"
#include "core/log.h"
#include "storage/backup/no_replace.h"
#include "storage/backup/zip_reader.h"
#include "storage/backup/zip_writer.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/folder_entries.h"
#include "storage/private_files.h"
#include "storage/utf8.h"
#include "storage/whole_file.h"

namespace fs = std::filesystem;

namespace ov {
namespace {

constexpr std::string_view kLogModule = "ov_storage::backup";
constexpr int kPagesPerStep = 1024;

AppError corrupt() { return AppError::integrity("backup_corrupt"); }

std::string errno_message() { return std::system_category().message(errno); }

// A raw connection to the snapshot file with the engine's own defaults.
class RawDb {
 public:
  ~RawDb() {
    if (db_) sqlite3_close_v2(db_);
  }
  sqlite3* get() const { return db_; }
  sqlite3** out() { return &db_; }
  AppError failure(int rc) const { return map_sqlite_error(SqliteFailure::of(db_, rc)); }
  Status close() {
    sqlite3* db = db_;
    db_ = nullptr;
    int rc = sqlite3_close(db);
    if (rc != SQLITE_OK) {
      SqliteFailure failure = SqliteFailure::of(db, rc);
      sqlite3_close_v2(db);
      return fail(map_sqlite_error(std::move(failure)));
    }
    return {};
  }

 private:
  sqlite3* db_ = nullptr;
};

Status snapshot_database(Connection& connection, const fs::path& snapshot) {
  RawDb dest;
  int rc = sqlite3_open_v2(snapshot.c_str(), dest.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(dest.failure(rc));
  // Every step of the copy commits on the snapshot; syncing each would cost a
  // disk flush per 1024 pages for a file that is read back, checked and
  // compared byte for byte before anything depends on it.
  rc = sqlite3_exec(dest.get(), "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(dest.failure(rc));
  sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", connection.handle(), "main");
  if (!backup) return fail(dest.failure(sqlite3_errcode(dest.get())));
  for (;;) {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      std::this_thread::yield();
      continue;
    }
    break;
  }
  int finish_rc = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return fail(dest.failure(rc));
  if (finish_rc != SQLITE_OK) return fail(dest.failure(finish_rc));
  // The copy ends in the journal mode that opening it with the connection
  // settings would give it, so that checking it leaves every byte as it is:
  // the bytes can be deflated while the check runs.
  char* raw_message = nullptr;
  rc = sqlite3_exec(dest.get(), "PRAGMA journal_mode = WAL;", nullptr, nullptr, &raw_message);
  const std::unique_ptr<char, decltype(&sqlite3_free)> message(raw_message, &sqlite3_free);
  if (rc != SQLITE_OK) {
    SqliteFailure failure = SqliteFailure::of(dest.get(), rc);
    if (message) failure.message = message.get();
    return fail(map_sqlite_error(std::move(failure)));
  }
  return dest.close();
}

// The snapshot deflated into a file beside it, with the digest of what it read.
struct DeflatedSnapshot {
  DeflatedFile file;
  std::string sha256;
};

DeflatedSnapshot deflate_snapshot(const fs::path& snapshot, const fs::path& destination) {
  DeflatedSnapshot deflated;
  Sha256 digest;
  deflated.file = deflate_file(snapshot, destination, [&](std::span<const std::byte> piece) { digest.update(piece); });
  deflated.sha256 = digest.hex();
  return deflated;
}

// Whether the file still holds what was deflated: its length and digest.
Result<bool> file_holds(const fs::path& path, const DeflatedSnapshot& deflated) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(file_error("backup_failed", "anlık kopya okunamadı: " + errno_message()));
  Sha256 digest;
  std::uint64_t size = 0;
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    digest.update(std::as_bytes(std::span(buf.data(), n)));
    size += n;
  }
  if (in.bad()) return fail(file_error("backup_failed", "anlık kopya okunamadı"));
  return size == deflated.file.uncompressed && digest.hex() == deflated.sha256;
}

void sweep_leftovers_of(const fs::path& folder) {
  auto entries = folder_entries(folder);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    if (!is_valid_utf8(name)) continue;
    if (!name.starts_with(".yedek-") && !name.ends_with(".ovyedek.tmp")) continue;
    const fs::path path = folder / name;
    std::error_code type_ec;
    if (!fs::is_regular_file(path, type_ec) || type_ec) continue;
    std::error_code rm_ec;
    fs::remove(path, rm_ec);
  }
}

// The sweep never fails the backup: listing a folder allocates, and running
// out of memory halfway only leaves the rest for the next backup.
void sweep_leftovers(const fs::path& folder) noexcept {
  try {
    sweep_leftovers_of(folder);
  } catch (...) {
    log_contained_fault(kLogModule, "yedek artıkları silinemedi");
  }
}

// Deletes its paths when the backup leaves, whatever the outcome, an
// unwinding one included; allocates nothing.
struct Cleanup {
  std::optional<fs::path> snapshot;
  std::optional<fs::path> deflated;
  std::optional<fs::path> archive;
  ~Cleanup() {
    if (snapshot) remove_database_files(*snapshot);
    if (deflated) ::unlink(deflated->c_str());
    if (archive) ::unlink(archive->c_str());
  }
};

class OutputFile {
 public:
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const fs::path& path) {
    fd_ = open_private(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ >= 0;
  }
  bool write(std::span<const std::byte> data) { return write_all(fd_, data); }
  bool finish(bool sync) {
    bool ok = !sync || ::fsync(fd_) == 0;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 && ok;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string backup_file_name(std::string_view file_timestamp, std::string_view reason, unsigned copy) {
  std::string name = "Orvanta_";
  name += file_timestamp;
  if (reason != "manual") {
    name += "_";
    name += reason;
  }
  if (copy > 1) {
    name += "_";
    name += std::to_string(copy);
  }
  name += ".ovyedek";
  return name;
}

fs::path database_companion(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

void remove_database_files(const fs::path& path) noexcept {
  // Runs in destructors and on the way out of failed operations, so it
  // allocates nothing: each name is made on the stack.
  const std::string& base = path.native();
  ::unlink(base.c_str());
  for (std::string_view suffix : {"-wal", "-shm", "-journal"}) {
    std::array<char, PATH_MAX> name;
    if (base.size() + suffix.size() >= name.size()) continue;
    std::memcpy(name.data(), base.data(), base.size());
    std::memcpy(name.data() + base.size(), suffix.data(), suffix.size());
    name[base.size() + suffix.size()] = '\0';
    ::unlink(name.data());
  }
}

namespace {

Status write_backup_zip(const fs::path& archive, const BackupManifest& manifest, const ZipEntrySource& database) {
  std::string text = manifest_json(manifest);
  std::array<ZipEntrySource, 2> entries = {
      ZipEntrySource{kManifestEntry, std::as_bytes(std::span(text.data(), text.size()))},
      database,
  };
  std::string error_text;
  auto written = write_zip_archive(archive, entries, error_text);
  if (!written) log_error(kLogModule, "yedek dosyası yazılamadı", {{"error", error_text}});
  return written;
}

}  // namespace

Status write_backup_zip(const fs::path& archive, const BackupManifest& manifest, std::span<const std::byte> database,
                        const DeflatedEntry* deflated) {
  return write_backup_zip(archive, manifest, ZipEntrySource{kDatabaseEntry, database, deflated});
}

Status write_backup_zip(const fs::path& archive, const BackupManifest& manifest, const DeflatedFile& database) {
  return write_backup_zip(archive, manifest, ZipEntrySource{kDatabaseEntry, {}, nullptr, &database});
}

namespace {

Result<std::pair<ZipReader, BackupManifest>> open_and_read_manifest(const fs::path& path) {
  auto reader = ZipReader::open(path);
  if (!reader) {
    if (reader.error().failure == ZipReader::OpenFailure::not_readable)
      return fail(file_error("backup_not_readable", reader.error().text));
    return fail(corrupt());
  }
  std::string text;
  OV_TRY(reader->read_entry(kManifestEntry, kManifestEntryLimit, [&](std::span<const std::byte> piece) -> Status {
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return {};
  }));
  if (!is_valid_utf8(text)) return fail(corrupt());
  BackupManifest manifest = OV_TRY(parse_manifest(text));
  return std::pair{std::move(*reader), std::move(manifest)};
}

}  // namespace

Result<BackupManifest> read_backup_manifest(const fs::path& path) {
  auto opened = OV_TRY(open_and_read_manifest(path));
  return std::move(opened.second);
}

Result<BackupManifest> read_backup(const fs::path& path, const BackupDataSink& sink) {
  auto [reader, manifest] = OV_TRY(open_and_read_manifest(path));
  if (manifest.format != kBackupFormat) return fail(AppError::business_rule("backup_format_unsupported"));
  auto recorded = reader.entry_size(kDatabaseEntry);
  if (!recorded || *recorded > kDatabaseEntryLimit || *recorded != manifest.database_bytes) return fail(corrupt());
  Sha256 sha;
  OV_TRY(reader.read_entry(kDatabaseEntry, *recorded, [&](std::span<const std::byte> piece) -> Status {
    sha.update(piece);
    return sink(piece);
  }));
  if (sha.hex() != manifest.database_sha256) return fail(corrupt());
  return manifest;
}

Result<BackupManifest> read_backup_into_file(const fs::path& path, const fs::path& destination,
                                             std::string_view write_failure_code, bool sync) {
  OutputFile out;
  if (!out.open(destination)) return fail(file_error(write_failure_code, errno_message()));
  auto manifest = read_backup(path, [&](std::span<const std::byte> piece) -> Status {
    if (!out.write(piece)) return fail(file_error(write_failure_code, errno_message()));
    return {};
  });
  bool closed = out.finish(sync);
  if (manifest && !closed) manifest = fail(file_error(write_failure_code, errno_message()));
  if (!manifest) {
    std::error_code ec;
    fs::remove(destination, ec);
  }
  return manifest;
}

namespace {

Result<BackupManifest> backup_manifest(SnapshotFacts facts, const DeflatedSnapshot& deflated, std::string_view reason,
                                       std::string_view app_version, const Clock& clock) {
  BackupManifest manifest;
  manifest.format = kBackupFormat;
  manifest.app_version = std::string(app_version);
  manifest.schema_version = facts.schema_version;
  manifest.book_names = std::move(facts.book_names);
  manifest.entry_count = facts.entry_count;
  manifest.created_at = OV_TRY(now_timestamp(clock));
  manifest.reason = std::string(reason);
  manifest.database_bytes = deflated.file.uncompressed;
  manifest.database_sha256 = deflated.sha256;
  return manifest;
}

// Writes the archive and reads it back whole, piece by piece against the copy on disk.
Status pack_backup(const fs::path& archive, const fs::path& snapshot, const BackupManifest& manifest,
                   const DeflatedSnapshot& deflated) {
  if (!deflated.file.ok) {
    log_error(kLogModule, "yedek dosyası yazılamadı", {{"error", deflated.file.error}});
    return fail(AppError::environment("backup_failed"));
  }
  OV_TRY(write_backup_zip(archive, manifest, deflated.file));
  std::ifstream original(snapshot, std::ios::binary);
  if (!original) return fail(file_error("backup_failed", "anlık kopya okunamadı: " + errno_message()));
  std::vector<char> expected;
  std::uint64_t offset = 0;
  bool same = true;
  auto read_back = OV_TRY(read_backup(archive, [&](std::span<const std::byte> piece) -> Status {
    expected.resize(piece.size());
    original.read(expected.data(), static_cast<std::streamsize>(piece.size()));
    if (static_cast<std::size_t>(original.gcount()) != piece.size() ||
        std::memcmp(expected.data(), piece.data(), piece.size()) != 0)
      same = false;
    offset += piece.size();
    return {};
  }));
  const bool at_end = original.peek() == std::ifstream::traits_type::eof();
  if (!same || !at_end || offset != manifest.database_bytes || read_back != manifest) return fail(corrupt());
  return {};
}

}  // namespace

namespace {

Result<CreatedBackup> write_backup(Connection& connection, const fs::path& folder, std::string_view reason,
                                   std::string_view app_version, const Clock& clock) {
  std::error_code ec = create_private_folders(folder);
  if (ec) return fail(file_error("backup_failed", ec));
  sweep_leftovers(folder);
  std::string stamp = OV_TRY(file_timestamp(clock));

  // A second backup of the same second and reason takes the next free name:
  // each one may be the only copy of a deleted book or of the data before an import.
  unsigned copy = 1;
  while (path_taken(folder / backup_file_name(stamp, reason, copy))) ++copy;
  fs::path final_path = folder / backup_file_name(stamp, reason, copy);
  const fs::path snapshot = folder / (".yedek-" + stamp + "-" + std::to_string(::getpid()) + ".db");
  Cleanup cleanup;
  cleanup.snapshot = snapshot;
  fs::remove(snapshot, ec);

  OV_TRY(snapshot_database(connection, snapshot));
  const fs::path deflated_path = folder / (".yedek-" + stamp + "-" + std::to_string(::getpid()) + ".deflate");
  cleanup.deflated = deflated_path;
  fs::path archive = final_path;
  archive += ".tmp";
  cleanup.archive = archive;

  // The full check of the copy takes longest; meanwhile the copy is deflated
  // into a file of its own (neither it nor its deflated form is ever held in
  // memory), packed with the facts read from it and read back. Nothing of
  // that is trusted before the check has passed and found the copy as it was
  // deflated, with the facts it read itself.
  Result<SnapshotFacts> checked = fail(corrupt());
  ThreadFault check_fault;  // what the checker threw, thrown again here once it is joined
  std::optional<SnapshotFacts> packed_facts;
  DeflatedSnapshot deflated;
  BackupManifest manifest;
  Status packed;
  {
    // Read before the check opens its connections, so that none of them
    // waits on this one.
    auto facts = read_snapshot_facts(snapshot);
    std::jthread checker;
    try {
      checker = std::jthread([&] { check_fault.run([&] { checked = verify_snapshot(snapshot); }); });
    } catch (...) {
      // No thread: the copy is checked first, then packed.
      checked = verify_snapshot(snapshot);
    }
    if (facts) {
      try {
        deflated = deflate_snapshot(snapshot, deflated_path);
        const SnapshotFacts read = *facts;
        if (auto made = backup_manifest(std::move(*facts), deflated, reason, app_version, clock)) {
          manifest = std::move(*made);
          packed_facts = read;
          packed = pack_backup(archive, snapshot, manifest, deflated);
        }
      } catch (const std::bad_alloc&) {
        packed_facts.reset();  // packed again below
      }
    }
  }
  check_fault.rethrow_if_any();
  SnapshotFacts facts = OV_TRY(std::move(checked));
  // Should the check have written to the copy after all, what it left is what counts.
  if (!packed_facts || *packed_facts != facts || !deflated.file.ok || !OV_TRY(file_holds(snapshot, deflated))) {
    deflated = deflate_snapshot(snapshot, deflated_path);
    manifest = OV_TRY(backup_manifest(std::move(facts), deflated, reason, app_version, clock));
    packed = pack_backup(archive, snapshot, manifest, deflated);
  }
  OV_TRY(std::move(packed));

  for (;;) {
    ec = move_without_replacing(archive, final_path);
    if (ec != std::errc::file_exists) break;
    final_path = folder / backup_file_name(stamp, reason, ++copy);
  }
  if (ec) return fail(file_error("backup_failed", ec));
  OV_TRY(sync_folder(folder, "backup_failed"));
  return CreatedBackup{final_path, std::move(manifest)};
}

}  // namespace

Result<CreatedBackup> create_backup(Connection& connection, const fs::path& folder, std::string_view reason,
                                    std::string_view app_version, const Clock& clock) {
  // Every kind of backup comes through here; one that runs out of memory
  // fails like one that runs out of disk, its temporaries removed on the way out.
  return contain_faults(kLogModule, "yedek iç hatayla bitti", ErrorKind::Environment, "backup_failed",
                        [&] { return write_backup(connection, folder, reason, app_version, clock); });
}

}  // namespace ov
