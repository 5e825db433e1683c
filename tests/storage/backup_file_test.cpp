// Writing backup files: names, archive layout and headers, the manifest, the
// sweep of leftovers, and failures that must leave nothing behind; reading
// them back with every check against damaged and hostile archives.
#include "storage/backup/backup_file.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>

#include "backup_fixture.h"
#include "storage/backup/backup_folder.h"
#include "storage/backup/no_replace.h"
#include "storage/backup/restore.h"
#include "storage/backup/zip_reader.h"
#include "storage/backup/zip_writer.h"
#include "support/capture_log.h"
#include "support/lax_umask.h"

namespace ov {
namespace {

using namespace ov::testing;

std::uint16_t u16_at(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8);
}
std::uint32_t u32_at(std::span<const std::byte> b, std::size_t at) {
  return u16_at(b, at) | static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16;
}
std::uint64_t u64_at(std::span<const std::byte> b, std::size_t at) {
  return u32_at(b, at) | static_cast<std::uint64_t>(u32_at(b, at + 4)) << 32;
}
void put_u32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
void put_u64(std::vector<std::byte>& b, std::size_t at, std::uint64_t v) {
  put_u32(b, at, static_cast<std::uint32_t>(v));
  put_u32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// The headers of an archive, read by hand so that the test does not trust
// the reader under test.
struct RawLocal {
  std::size_t offset;
  std::string name;
  std::uint16_t version_needed, flags, method, time, date, extra_length;
  std::uint32_t size32_compressed, size32_uncompressed;
  std::uint16_t extra_id, extra_size;
  std::uint64_t zip64_uncompressed, zip64_compressed;
  std::size_t data_offset;
};
struct RawCentral {
  std::size_t offset;
  std::string name;
  std::uint16_t version_needed;
  std::uint32_t external_attributes;
  std::uint32_t size32_uncompressed;
};
struct RawArchive {
  std::vector<RawLocal> locals;
  std::vector<RawCentral> centrals;
};

RawArchive parse_raw(std::span<const std::byte> b) {
  RawArchive a;
  std::size_t at = 0;
  while (at + 30 <= b.size() && u32_at(b, at) == 0x04034b50) {
    RawLocal l{};
    l.offset = at;
    l.version_needed = u16_at(b, at + 4);
    l.flags = u16_at(b, at + 6);
    l.method = u16_at(b, at + 8);
    l.time = u16_at(b, at + 10);
    l.date = u16_at(b, at + 12);
    l.size32_compressed = u32_at(b, at + 18);
    l.size32_uncompressed = u32_at(b, at + 22);
    std::uint16_t name_length = u16_at(b, at + 26);
    l.extra_length = u16_at(b, at + 28);
    l.name.assign(reinterpret_cast<const char*>(b.data() + at + 30), name_length);
    std::size_t extra = at + 30 + name_length;
    l.extra_id = u16_at(b, extra);
    l.extra_size = u16_at(b, extra + 2);
    l.zip64_uncompressed = u64_at(b, extra + 4);
    l.zip64_compressed = u64_at(b, extra + 12);
    l.data_offset = extra + l.extra_length;
    a.locals.push_back(l);
    at = l.data_offset + l.zip64_compressed;
  }
  while (at + 46 <= b.size() && u32_at(b, at) == 0x02014b50) {
    RawCentral c{};
    c.offset = at;
    c.version_needed = u16_at(b, at + 6);
    c.size32_uncompressed = u32_at(b, at + 24);
    std::uint16_t name_length = u16_at(b, at + 28);
    c.external_attributes = u32_at(b, at + 38);
    c.name.assign(reinterpret_cast<const char*>(b.data() + at + 46), name_length);
    a.centrals.push_back(c);
    at += 46 + name_length + u16_at(b, at + 30) + u16_at(b, at + 32);
  }
  return a;
}

TEST(BackupFileName, SuffixFollowsTheReason) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"manual", "Orvanta_2026-03-01_084510.ovyedek"},
      {"auto", "Orvanta_2026-03-01_084510_auto.ovyedek"},
      {"Manual", "Orvanta_2026-03-01_084510_Manual.ovyedek"},
      {"pre-migration", "Orvanta_2026-03-01_084510_pre-migration.ovyedek"},
  };
  for (const auto& [reason, name] : cases) EXPECT_EQ(backup_file_name("2026-03-01_084510", reason), name) << reason;
}

class CreateBackupTest : public ::testing::Test {
 protected:
  BackupFixture fx;
  fs::path folder = fx.dir / "yedekler";

  CreatedBackup backup(std::string_view reason = "manual") {
    auto created = create_backup(fx.connection(), folder, reason, "0.1.0", fx.clock);
    if (!created) throw std::runtime_error("create_backup: " + created.error().code);
    return *created;
  }
};

TEST_F(CreateBackupTest, ManualAndAutomaticBackupsGetTheirExactNamesAndNothingElseStays) {
  auto manual = backup("manual");
  auto automatic = backup("auto");
  EXPECT_EQ(manual.path, folder / "Orvanta_2026-03-01_084510.ovyedek");
  EXPECT_EQ(automatic.path, folder / "Orvanta_2026-03-01_084510_auto.ovyedek");
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"Orvanta_2026-03-01_084510.ovyedek", "Orvanta_2026-03-01_084510_auto.ovyedek"}));
}

TEST_F(CreateBackupTest, ArchiveHoldsManifestThenDatabaseWithTheFixedHeaders) {
  auto created = backup("auto");
  auto bytes = read_bytes(created.path);
  RawArchive raw = parse_raw(bytes);
  ASSERT_EQ(raw.locals.size(), 2u);
  ASSERT_EQ(raw.centrals.size(), 2u);
  EXPECT_EQ(raw.locals[0].name, "manifest.json");
  EXPECT_EQ(raw.locals[1].name, "database.db");
  for (const auto& l : raw.locals) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.version_needed, 45);
    EXPECT_EQ(l.flags, 0);  // no UTF-8 flag, no data descriptor
    EXPECT_EQ(l.method, 8);
    EXPECT_EQ(l.time, 0);
    EXPECT_EQ(l.date, 0x0021);
    EXPECT_EQ(l.size32_compressed, 0xFFFFFFFFu);
    EXPECT_EQ(l.size32_uncompressed, 0xFFFFFFFFu);
    EXPECT_EQ(l.extra_id, 0x0001);
    EXPECT_EQ(l.extra_size, 16);
  }
  for (const auto& c : raw.centrals) {
    EXPECT_EQ(c.version_needed, 45);
    EXPECT_EQ(c.external_attributes, 0100644u << 16);
  }
  EXPECT_EQ(raw.centrals[0].name, "manifest.json");
  EXPECT_EQ(raw.centrals[1].name, "database.db");

  const BackupManifest& m = created.manifest;
  EXPECT_EQ(m.format, 1u);
  EXPECT_EQ(m.app_version, "0.1.0");
  EXPECT_EQ(m.schema_version, 8);
  EXPECT_EQ(m.created_at, kBackupMoment);
  EXPECT_EQ(m.reason, "auto");
  EXPECT_EQ(m.book_names, (std::vector<std::string>{"Ev Defteri", "Çiftlik"}));  // list_books order
  EXPECT_EQ(m.entry_count, 3);  // the voided entry does not count
  EXPECT_EQ(raw.locals[1].zip64_uncompressed, m.database_bytes);

  auto reader = ZipReader::open(created.path);
  ASSERT_TRUE(reader.has_value());
  std::string manifest_text;
  std::vector<std::byte> database;
  ASSERT_TRUE(reader->read_entry("manifest.json", 1 << 20, [&](std::span<const std::byte> p) -> Status {
    manifest_text.append(reinterpret_cast<const char*>(p.data()), p.size());
    return {};
  }));
  ASSERT_TRUE(reader->read_entry("database.db", m.database_bytes, [&](std::span<const std::byte> p) -> Status {
    database.insert(database.end(), p.begin(), p.end());
    return {};
  }));
  EXPECT_EQ(manifest_text, manifest_json(m));
  EXPECT_EQ(database.size(), m.database_bytes);
  EXPECT_EQ(sha256_hex(database), m.database_sha256);
  // The keys stand in their fixed order.
  std::size_t last = 0;
  for (std::string_view key : {"format", "appVersion", "schemaVersion", "createdAt", "reason", "databaseBytes",
                               "databaseSha256", "bookNames", "entryCount"}) {
    auto at = manifest_text.find("\"" + std::string(key) + "\": ");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
}

// Three deletions or two imports within one second each leave the only copy
// of what they are about to change: none of their backups may replace another.
TEST_F(CreateBackupTest, BackupsOfOneSecondNeverReplaceEachOther) {
  struct Case {
    std::string_view reason;
    std::string_view stem;  // the name without the extension
  };
  const Case cases[] = {
      {"pre-delete", "Orvanta_2026-03-01_084510_pre-delete"},
      {"import", "Orvanta_2026-03-01_084510_import"},
      {"manual", "Orvanta_2026-03-01_084510"},
  };
  std::int64_t posted = 3;  // the fixture's posted entries
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::int64_t> counts;
    std::vector<fs::path> paths;
    for (int i = 0; i < 3; ++i) {
      paths.push_back(backup(c.reason).path);
      counts.push_back(posted);
      post_test_expense(fx.connection(), fx.home, "2026-02-10", 77);
      ++posted;
    }
    const std::string stem(c.stem);
    EXPECT_EQ(paths, (std::vector<fs::path>{folder / (stem + ".ovyedek"), folder / (stem + "_2.ovyedek"),
                                            folder / (stem + "_3.ovyedek")}));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      auto verified = verify_backup_file(fx.data, paths[i], fx.clock);
      ASSERT_TRUE(verified.has_value()) << paths[i] << ": " << verified.error().code;
      EXPECT_EQ(verified->entry_count, counts[i]);
      EXPECT_EQ(backup_file_date(paths[i]), date_of("2026-03-01"));
    }
  }
  // Newest first within the second too, and before the reasons that sort lower.
  auto listed = list_backup_files(folder);
  ASSERT_TRUE(listed.has_value());
  std::vector<std::string> names;
  for (const auto& path : *listed) names.push_back(path.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Orvanta_2026-03-01_084510_pre-delete_3.ovyedek", "Orvanta_2026-03-01_084510_pre-delete_2.ovyedek",
                       "Orvanta_2026-03-01_084510_pre-delete.ovyedek", "Orvanta_2026-03-01_084510_import_3.ovyedek",
                       "Orvanta_2026-03-01_084510_import_2.ovyedek", "Orvanta_2026-03-01_084510_import.ovyedek",
                       "Orvanta_2026-03-01_084510_3.ovyedek", "Orvanta_2026-03-01_084510_2.ovyedek",
                       "Orvanta_2026-03-01_084510.ovyedek"}));
  // Pruning reads their dates: none is older than a day, and the five newest stay.
  EXPECT_EQ(prune_backups(folder, 0, 1, date_of("2026-03-02")), 0u);
  EXPECT_EQ(trim_backup_folder(folder), 4u);
  EXPECT_EQ(names_in(folder).size(), 5u);
}

TEST_F(CreateBackupTest, ANameTakenByAnythingIsPassedOver) {
  fs::create_directories(folder / "Orvanta_2026-03-01_084510_auto.ovyedek");
  fs::create_symlink(folder / "nowhere", folder / "Orvanta_2026-03-01_084510_auto_2.ovyedek");
  EXPECT_EQ(backup("auto").path, folder / "Orvanta_2026-03-01_084510_auto_3.ovyedek");
  EXPECT_TRUE(fs::is_directory(folder / "Orvanta_2026-03-01_084510_auto.ovyedek"));
  EXPECT_TRUE(fs::is_symlink(folder / "Orvanta_2026-03-01_084510_auto_2.ovyedek"));
}

TEST(PrivateFiles, DatabasesTheirLogsAndBackupsAreTheUsersAloneWhateverTheUmask) {
  LaxUmask lax;
  {
    BackupFixture fx;
    const fs::path db = database_file_path(fx.data);
    EXPECT_EQ(mode_of(db), 0600u);
    EXPECT_EQ(mode_of(database_companion(db, "-wal")), 0600u);
    EXPECT_EQ(mode_of(database_companion(db, "-shm")), 0600u);
    const fs::path folder = fx.dir / "yeni" / "yedekler";
    auto created = create_backup(fx.connection(), folder, "manual", "0.1.0", fx.clock);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(mode_of(fx.dir / "yeni"), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(created->path), 0600u);
    // A file left under a name that gets written again loses its shared bits.
    write_bytes(fx.dir / "kopya.db", as_span("eski"));
    fs::permissions(fx.dir / "kopya.db", fs::perms(0644));
    ASSERT_TRUE(read_backup_into_file(created->path, fx.dir / "kopya.db", "backup_not_readable", false));
    EXPECT_EQ(mode_of(fx.dir / "kopya.db"), 0600u);
  }
}

TEST(MoveWithoutReplacing, RefusesATakenNameAndMovesNothing) {
  TempDir dir;
  write_bytes(dir / "yeni", as_span("yeni"));
  write_bytes(dir / "eski", as_span("eski"));
  EXPECT_EQ(move_without_replacing(dir / "yeni", dir / "eski"), std::errc::file_exists);
  EXPECT_EQ(read_bytes(dir / "eski"), read_bytes_of("eski"));
  EXPECT_EQ(read_bytes(dir / "yeni"), read_bytes_of("yeni"));
  EXPECT_FALSE(move_without_replacing(dir / "yeni", dir / "bos"));
  EXPECT_FALSE(fs::exists(dir / "yeni"));
  EXPECT_EQ(read_bytes(dir / "bos"), read_bytes_of("yeni"));
}

TEST_F(CreateBackupTest, SweepsOnlyLeftoversOfInterruptedBackups) {
  fs::create_directories(folder / ".yedek-klasor");
  write_bytes(folder / ".yedek-2026-02-01_000000-1.db", as_span("x"));
  write_bytes(folder / "Orvanta_2026-02-01_000000.ovyedek.tmp", as_span("x"));
  write_bytes(folder / "notlar.tmp", as_span("x"));
  write_bytes(folder / "Orvanta_2026-02-01_000000.ovyedek", as_span("x"));
  backup("manual");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{".yedek-klasor", "Orvanta_2026-02-01_000000.ovyedek",
                                                        "Orvanta_2026-03-01_084510.ovyedek", "notlar.tmp"}));
}

// A copy left in journal mode DELETE by a write that failed keeps its
// rollback journal beside it: removing the copy takes that too, and nothing
// that only looks like a companion.
TEST(RemoveDatabaseFiles, TakesTheFileWithEveryCompanionAndNothingElse) {
  TempDir dir;
  const fs::path db = dir / ".yedek-2026-03-01_084510-7.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal", "-journal.eski", "2"})
    write_bytes(fs::path(db.native() + suffix), as_span("x"));
  remove_database_files(db);
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".yedek-2026-03-01_084510-7.db-journal.eski", ".yedek-2026-03-01_084510-7.db2"}));
}

TEST_F(CreateBackupTest, AnArchiveThatCannotBeWrittenLeavesNoTemporaryFile) {
  // A folder where the archive under construction should go blocks it.
  fs::create_directories(folder / "Orvanta_2026-03-01_084510_auto.ovyedek.tmp" / "engel");
  CaptureLog log;
  auto created = create_backup(fx.connection(), folder, "auto", "0.1.0", fx.clock);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), AppError::environment("backup_failed"));
  EXPECT_EQ(log.count(LogLevel::Error, "yedek dosyası yazılamadı"), 1u);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"Orvanta_2026-03-01_084510_auto.ovyedek.tmp"}));
}

TEST_F(CreateBackupTest, AFolderThatCannotBeCreatedFailsAsBackupFailed) {
  write_bytes(fx.dir / "dosya", as_span("x"));
  auto created = create_backup(fx.connection(), fx.dir / "dosya" / "yedekler", "auto", "0.1.0", fx.clock);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), AppError::environment("backup_failed"));
}

TEST_F(CreateBackupTest, ADamagedLiveDatabaseGivesBackupCorruptAndNoFile) {
  exec_or_throw(fx.connection(), "PRAGMA ignore_check_constraints = ON");
  exec_or_throw(fx.connection(), "CREATE TABLE olcumler (deger REAL)");  // a column type the checks refuse
  auto created = create_backup(fx.connection(), folder, "auto", "0.1.0", fx.clock);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), AppError::integrity("backup_corrupt"));
  EXPECT_TRUE(names_in(folder).empty());
}

// A large database is deflated in pieces on several threads: whatever the
// size around the piece boundaries, the entry reads back byte for byte with
// the CRC-32 of its data in both headers. The largest has more pieces than
// the threads may run ahead of the writer.
TEST(ZipWriter, EntriesDeflatedInPiecesReadBackWhole) {
  TempDir dir;
  constexpr std::size_t kMiB = 1 << 20;
  std::mt19937 rng(7);
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 12345, 17 * kMiB + 5}) {
    SCOPED_TRACE(size);
    // Runs of repeated text with random bytes between, so that matches reach back across piece boundaries.
    std::vector<std::byte> data(size);
    for (std::size_t i = 0; i < size; ++i)
      data[i] = (i / 4096) % 3 == 0 ? static_cast<std::byte>(rng()) : static_cast<std::byte>("defter "[i % 7]);
    const fs::path path = dir / ("parca-" + std::to_string(size) + ".zip");
    const std::array<ZipEntrySource, 1> sources = {ZipEntrySource{"database.db", data}};
    std::string why;
    ASSERT_TRUE(write_zip_archive(path, sources, why).has_value()) << why;

    const auto bytes = read_bytes(path);
    const RawArchive raw = parse_raw(bytes);
    ASSERT_EQ(raw.locals.size(), 1u);
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    EXPECT_EQ(u32_at(bytes, raw.locals[0].offset + 14), crc);
    EXPECT_EQ(raw.locals[0].zip64_uncompressed, size);
    auto reader = ZipReader::open(path);
    ASSERT_TRUE(reader.has_value());
    std::vector<std::byte> back;
    ASSERT_TRUE(reader->read_entry("database.db", size, [&](std::span<const std::byte> piece) -> Status {
      back.insert(back.end(), piece.begin(), piece.end());
      return {};
    }));
    EXPECT_TRUE(back == data);

    // Deflated beforehand, the same data makes the same archive.
    const DeflatedEntry deflated = deflate_entry(data);
    ASSERT_TRUE(deflated.ok);
    const fs::path ahead = dir / ("onceden-" + std::to_string(size) + ".zip");
    const std::array<ZipEntrySource, 1> prepared = {ZipEntrySource{"database.db", data, &deflated}};
    ASSERT_TRUE(write_zip_archive(ahead, prepared, why).has_value()) << why;
    EXPECT_TRUE(read_bytes(ahead) == bytes);

    // Deflated from a file into a file, a few pieces at a time, it is the
    // same archive again, and every byte of the source passed by in order.
    const fs::path source = dir / ("kaynak-" + std::to_string(size) + ".db");
    write_bytes(source, data);
    std::vector<std::byte> seen;
    const DeflatedFile from_file = deflate_file(source, dir / ("kaynak-" + std::to_string(size) + ".deflate"),
                                                [&](std::span<const std::byte> piece) {
                                                  seen.insert(seen.end(), piece.begin(), piece.end());
                                                });
    ASSERT_TRUE(from_file.ok) << from_file.error;
    EXPECT_TRUE(seen == data);
    EXPECT_EQ(from_file.uncompressed, size);
    const fs::path streamed = dir / ("dosyadan-" + std::to_string(size) + ".zip");
    const std::array<ZipEntrySource, 1> from_disk = {ZipEntrySource{"database.db", {}, nullptr, &from_file}};
    ASSERT_TRUE(write_zip_archive(streamed, from_disk, why).has_value()) << why;
    EXPECT_TRUE(read_bytes(streamed) == bytes);
  }
}

// The database entry is the checked copy as checking left it: one file in
// WAL mode (header bytes 18 and 19), with nothing beside it to replay.
TEST_F(CreateBackupTest, TheArchivedDatabaseIsTheCheckedCopyInWalMode) {
  auto created = backup("manual");
  std::vector<std::byte> database;
  ASSERT_TRUE(read_backup(created.path, [&](std::span<const std::byte> p) -> Status {
    database.insert(database.end(), p.begin(), p.end());
    return {};
  }));
  ASSERT_GT(database.size(), 100u);
  EXPECT_EQ(database[18], std::byte{2});
  EXPECT_EQ(database[19], std::byte{2});
  const fs::path copy = fx.dir / "kopya.db";
  write_bytes(copy, database);
  auto facts = verify_snapshot(copy);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->entry_count, created.manifest.entry_count);
  EXPECT_TRUE(read_bytes(copy) == database);  // checking it wrote nothing
}

// Archives damaged or forged in one way each, built from a sound backup.
class ReadBackupTest : public CreateBackupTest {
 protected:
  void SetUp() override {
    good = backup("manual");
    database = std::vector<std::byte>();
    ASSERT_TRUE(read_backup(good.path, [&](std::span<const std::byte> p) -> Status {
      database.insert(database.end(), p.begin(), p.end());
      return {};
    }));
  }

  fs::path forged(std::string_view name, const std::vector<std::pair<std::string, std::vector<std::byte>>>& entries) {
    std::vector<ZipEntrySource> sources;
    for (const auto& [entry, bytes] : entries) sources.push_back({entry, bytes});
    fs::path path = fx.dir / "sahte" / (std::string(name) + ".ovyedek");
    fs::create_directories(path.parent_path());
    std::string why;
    EXPECT_TRUE(write_zip_archive(path, sources, why).has_value()) << why;
    return path;
  }
  std::vector<std::byte> text_bytes(std::string_view text) {
    auto s = as_span(text);
    return {s.begin(), s.end()};
  }
  fs::path with_manifest(std::string_view name, const std::string& manifest_text) {
    return forged(name, {{"manifest.json", text_bytes(manifest_text)}, {"database.db", database}});
  }
  fs::path patched(std::string_view name, const std::function<void(std::vector<std::byte>&, const RawArchive&)>& edit) {
    auto bytes = read_bytes(good.path);
    RawArchive raw = parse_raw(bytes);
    edit(bytes, raw);
    fs::path path = fx.dir / "sahte" / (std::string(name) + ".ovyedek");
    fs::create_directories(path.parent_path());
    write_bytes(path, bytes);
    return path;
  }

  CreatedBackup good;
  std::vector<std::byte> database;
};

TEST_F(ReadBackupTest, EachDamageIsRefusedWithItsCodeAndLeavesNoTemporaryFile) {
  const AppError corrupt = AppError::integrity("backup_corrupt");
  const AppError unsupported = AppError::business_rule("backup_format_unsupported");
  std::string good_text = manifest_json(good.manifest);
  auto manifest_where = [&](auto change) {
    BackupManifest m = good.manifest;
    change(m);
    return manifest_json(m);
  };

  struct Case {
    std::string name;
    fs::path path;
    std::optional<AppError> manifest_error;  // of read_backup_manifest
    std::optional<AppError> full_error;      // of read_backup and verify_backup_file
  };
  std::vector<Case> cases = {
      {"sound", good.path, std::nullopt, std::nullopt},
      {"extra member", with_manifest("extra", "{\"not\": [1, {\"x\": null}], " + good_text.substr(1)), std::nullopt,
       std::nullopt},
      {"format 2", with_manifest("format2", manifest_where([](BackupManifest& m) { m.format = 2; })), std::nullopt,
       unsupported},
      {"upper-case digest", with_manifest("upper", manifest_where([](BackupManifest& m) {
         for (char& c : m.database_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       })),
       std::nullopt, corrupt},
      {"size differs from databaseBytes",
       with_manifest("size", manifest_where([](BackupManifest& m) { m.database_bytes += 1; })), std::nullopt, corrupt},
      {"database entry missing", forged("nodb", {{"manifest.json", text_bytes(good_text)}}), std::nullopt, corrupt},
      {"manifest entry missing", forged("nomanifest", {{"database.db", database}}), corrupt, corrupt},
      {"manifest over 1 MiB",
       with_manifest("big", "{\"pad\": \"" + std::string(1 << 20, 'x') + "\", " + good_text.substr(1)), corrupt,
       corrupt},
      {"manifest not UTF-8", with_manifest("utf8", manifest_where([](BackupManifest& m) { m.reason = "\xC3("; })),
       corrupt, corrupt},
      {"truncated", patched("truncated", [](auto& b, const RawArchive&) { b.resize(b.size() / 2); }), corrupt,
       corrupt},
      {"byte flipped in manifest entry", patched("flip-manifest", [](auto& b, const RawArchive& raw) {
         b[raw.locals[0].data_offset + raw.locals[0].zip64_compressed / 2] ^= std::byte{0x55};
       }),
       corrupt, corrupt},
      {"byte flipped in database entry", patched("flip-database", [](auto& b, const RawArchive& raw) {
         b[raw.locals[1].data_offset + raw.locals[1].zip64_compressed / 2] ^= std::byte{0x55};
       }),
       std::nullopt, corrupt},
      {"not an archive", [&] {
         fs::path p = fx.dir / "sahte" / "metin.ovyedek";
         write_bytes(p, as_span("bu bir yedek değil"));
         return p;
       }(),
       corrupt, corrupt},
      {"missing file", fx.dir / "yok.ovyedek", AppError::environment("backup_not_readable"),
       AppError::environment("backup_not_readable")},
  };
  // An entry that claims 100 bytes but inflates to the whole database: the
  // manifest agrees with the claim, so only the inflating gives it away.
  {
    BackupManifest m = good.manifest;
    m.database_bytes = 100;
    m.database_sha256 = sha256_hex(std::span(database).first(100));
    fs::path small = with_manifest("bomb", manifest_json(m));
    auto bytes = read_bytes(small);
    RawArchive raw = parse_raw(bytes);
    put_u64(bytes, raw.locals[1].offset + 30 + raw.locals[1].name.size() + 4, 100);
    put_u32(bytes, raw.centrals[1].offset + 24, 100);
    write_bytes(small, bytes);
    cases.push_back({"declared size far smaller than the data", small, std::nullopt, corrupt});
  }

  const fs::path data_files = database_file_path(fx.data).parent_path();
  const auto data_before = names_in(data_files);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manifest = read_backup_manifest(c.path);
    if (c.manifest_error) {
      ASSERT_FALSE(manifest.has_value());
      EXPECT_EQ(manifest.error(), *c.manifest_error);
    } else {
      EXPECT_TRUE(manifest.has_value()) << manifest.error().code;
    }
    std::uint64_t received = 0;
    auto full = read_backup(c.path, [&](std::span<const std::byte> p) -> Status {
      received += p.size();
      return {};
    });
    auto verified = verify_backup_file(fx.data, c.path, fx.clock);
    if (c.full_error) {
      ASSERT_FALSE(full.has_value());
      EXPECT_EQ(full.error(), *c.full_error);
      ASSERT_FALSE(verified.has_value());
      EXPECT_EQ(verified.error(), *c.full_error);
    } else {
      EXPECT_TRUE(full.has_value()) << full.error().code;
      EXPECT_TRUE(verified.has_value()) << verified.error().code;
    }
    EXPECT_LE(received, database.size() + 1);  // nothing read far past a claim
    EXPECT_EQ(names_in(data_files), data_before);
  }
}

TEST_F(ReadBackupTest, ArrayFormManifestReadsLikeTheObjectForm) {
  const BackupManifest& m = good.manifest;
  std::string names;
  for (const auto& n : m.book_names) names += (names.empty() ? "\"" : ", \"") + n + "\"";
  std::string text = "[1, \"" + m.app_version + "\", " + std::to_string(m.schema_version) + ", \"" + m.created_at +
                     "\", \"" + m.reason + "\", " + std::to_string(m.database_bytes) + ", \"" + m.database_sha256 +
                     "\", [" + names + "], " + std::to_string(m.entry_count) + "]";
  auto full = read_backup(with_manifest("array", text), [](std::span<const std::byte>) -> Status { return {}; });
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(*full, m);
}

TEST_F(ReadBackupTest, IntoFileRemovesThePartialCopyOnFailure) {
  fs::path bad = patched("flip", [](auto& b, const RawArchive& raw) {
    b[raw.locals[1].data_offset + raw.locals[1].zip64_compressed / 2] ^= std::byte{0x01};
  });
  fs::path target = fx.dir / "kopya.db";
  auto read = read_backup_into_file(bad, target, "restore_failed", true);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), AppError::integrity("backup_corrupt"));
  EXPECT_FALSE(fs::exists(target));

  ASSERT_TRUE(read_backup_into_file(good.path, target, "restore_failed", true).has_value());
  EXPECT_EQ(read_bytes(target), database);

  auto unwritable = read_backup_into_file(good.path, fx.dir / "yok" / "kopya.db", "restore_failed", true);
  ASSERT_FALSE(unwritable.has_value());
  EXPECT_EQ(unwritable.error(), AppError::environment("restore_failed"));
}

}  // namespace
}  // namespace ov
