// Backup files: their names, writing one from the live database, checking a
// database copy, and reading an archive back with every check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/error.h"
#include "storage/backup/manifest.h"
#include "storage/backup/zip_writer.h"
#include "storage/whole_file.h"

namespace ov {

class Connection;

inline constexpr std::uint64_t kManifestEntryLimit = 1'048'576;        // 1 MiB
inline constexpr std::uint64_t kDatabaseEntryLimit = 0x1000000000ull;  // 64 GiB
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kDatabaseEntry = "database.db";

struct SnapshotFacts {
  std::int64_t schema_version = 0;
  std::vector<std::string> book_names;
  std::int64_t entry_count = 0;

  bool operator==(const SnapshotFacts&) const = default;
};

struct CreatedBackup {
  std::filesystem::path path;
  BackupManifest manifest;
};

// "Orvanta_" + timestamp + ("" for "manual", else "_" + reason) + ".ovyedek";
// the second and later backups of one second and reason add "_2", "_3", ...
// before the extension. The date stays in front and the extension last, so
// listing and pruning read them like any other; "_2" to "_9" sort before
// the first one, as the newer ones.
std::string backup_file_name(std::string_view file_timestamp, std::string_view reason, unsigned copy = 1);

// Writes a verified backup of the open connection's database into `folder`
// (created when missing) and returns its path and manifest. Nothing appears
// under the final name until the archive was read back whole and matched,
// and no backup ever replaces another.
Result<CreatedBackup> create_backup(Connection& connection, const std::filesystem::path& folder,
                                    std::string_view reason, std::string_view app_version,
                                    const Clock& clock = system_clock());

// Opens a database copy with the full connection settings, runs the full
// integrity check, reads its facts and leaves it as one self-contained file.
Result<SnapshotFacts> verify_snapshot(const std::filesystem::path& path);

// The facts verify_snapshot reads, without the check: for packing a copy
// while it is being checked, the facts being compared once the check passed.
Result<SnapshotFacts> read_snapshot_facts(const std::filesystem::path& path);

// Posted entries over every book.
Result<std::int64_t> count_posted_entries(Connection& connection);

// The two-entry archive; any failure is logged and gives backup_failed.
// `deflated`, when given, is deflate_entry(database) done beforehand.
Status write_backup_zip(const std::filesystem::path& archive, const BackupManifest& manifest,
                        std::span<const std::byte> database, const DeflatedEntry* deflated = nullptr);
// The same with the database deflated beforehand into a file by deflate_file.
Status write_backup_zip(const std::filesystem::path& archive, const BackupManifest& manifest,
                        const DeflatedFile& database);

// The manifest alone, without looking at its format or the database entry.
Result<BackupManifest> read_backup_manifest(const std::filesystem::path& path);

// Receives the database entry piece by piece while it is inflated.
using BackupDataSink = std::function<Status(std::span<const std::byte>)>;

// The full check: format 1, a database entry no larger than 64 GiB whose
// recorded size equals databaseBytes, inflating to exactly that many bytes
// with a matching CRC-32 and SHA-256. The entry is streamed into `sink` as it
// is checked, so a caller must drop what it received when this fails; a sink
// failure is returned unchanged.
Result<BackupManifest> read_backup(const std::filesystem::path& path, const BackupDataSink& sink);

// read_backup into a file (created or truncated, synced when `sync`). A write
// failure is file_error with `write_failure_code`; on any failure the file
// is removed again.
Result<BackupManifest> read_backup_into_file(const std::filesystem::path& path,
                                             const std::filesystem::path& destination,
                                             std::string_view write_failure_code, bool sync);

// Deletes the file and its "-wal", "-shm" and "-journal" companions (a copy
// left in journal mode DELETE by a failed write keeps its rollback journal);
// failures ignored. Allocates nothing and never throws.
void remove_database_files(const std::filesystem::path& path) noexcept;

// The companion of a database file whose extension "db" becomes "db-wal" etc.
std::filesystem::path database_companion(const std::filesystem::path& path, std::string_view suffix);

}  // namespace ov
