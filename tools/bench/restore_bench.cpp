// orvanta-restore-bench: the restore_backup command over a generated book,
// next to the least a restore of that archive can cost: inflating its
// database entry into a file and one PRAGMA integrity_check of the result,
// measured in the same run on the same files. Each round restores into a
// fresh copy of the data folder (the current database is as large as the
// restored one, so the pre-restore backup costs what it would for a user),
// then prints the time of every step of a restore taken on its own (the
// command runs the reading of the backup and the saving of the current
// database at the same time).
//
//   orvanta-restore-bench [--entries N] [--rounds R] [--cache DIR]
//
// N defaults to 150000 entries, about a 100 MB database; --cache keeps the
// generated data folder and its backup under DIR and reuses them.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/date.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/backup/backup_file.h"
#include "storage/backup/restore.h"
#include "storage/backup/startup_hooks.h"
#include "storage/backup/zip_reader.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"
#include "storage/startup_open.h"
#include "tools/bench/book_generator.h"
#include "tools/bench/fail_fast.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using ov::bench::die;
using ov::bench::must;

double timed(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the whole process (every thread), user and system.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double megabytes(const fs::path& path) { return static_cast<double>(fs::file_size(path)) / 1e6; }

// The baseline's first half: the database entry inflated into a file, as an
// unzip would do it (CRC-32 checked by the archive reader, nothing else).
void unzip_database(const fs::path& archive, const fs::path& out) {
  auto reader = ov::ZipReader::open(archive);
  if (!reader) die("open archive: " + reader.error().text);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) die("cannot write " + out.string());
  auto size = reader->entry_size(ov::kDatabaseEntry);
  if (!size) die("no database entry");
  must(reader->read_entry(ov::kDatabaseEntry, *size,
                          [&](std::span<const std::byte> piece) -> ov::Status {
                            if (std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) die("write failed");
                            return {};
                          }),
       "inflate");
  std::fclose(f);
}

// The baseline's second half: SQLite's own full check, on a bare connection.
void integrity_check(const fs::path& database) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) die("open copy");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (sqlite3_step(st) != SQLITE_ROW ||
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
    die("integrity_check did not answer ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A data folder holding a copy of the source database and nothing else.
void fresh_copy(const fs::path& source, const fs::path& target) {
  fs::remove_all(target);
  must(ov::prepare_data_folder(target), "prepare copy");
  fs::copy_file(ov::database_file_path(source), ov::database_file_path(target));
}

// restore_backup through the dispatcher, with the live connection open as
// the application has it, the file picked as the restore dialog leaves it.
double restore_command(const fs::path& data, const fs::path& archive) {
  ov::DatabaseSlot slot;
  slot.connection = must(ov::open_database(ov::database_file_path(data)), "open live");
  ov::AppState state(data, std::move(slot));
  state.picked_files.add(archive.string());
  ov::CommandRegistry registry;
  ov::register_all_commands(registry);
  ov::TaskPool pool(2);
  ov::Dispatcher dispatcher(registry, pool);

  ov::json::Writer w;
  w.begin_object().key("path").string(archive.string()).end_object();
  ov::CommandCall call;
  call.name = "restore_backup";
  auto args = ov::json::parse(w.take());
  if (!args) die("arguments: " + args.error());
  call.args = std::move(*args);
  call.state = &state;
  bool ok = false;
  std::string reply;
  call.reply = ov::ReplyChannel([&](bool good, std::string json) {
    ok = good;
    reply = std::move(json);
  });
  const double seconds = timed([&] {
    dispatcher.dispatch(std::move(call));
    pool.drain();
  });
  if (!ok) die("restore_backup failed: " + reply);
  return seconds;
}

std::vector<std::byte> file_bytes(const fs::path& path) {
  std::vector<std::byte> bytes(fs::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) die("cannot read " + path.string());
  std::fclose(f);
  return bytes;
}

struct Step {
  const char* name;
  std::function<void()> body;
};

}  // namespace

int main(int argc, char** argv) {
  std::int64_t entries = 150000;
  int rounds = 3;
  fs::path cache;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--entries" && i + 1 < argc) {
      entries = std::atoll(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--cache" && i + 1 < argc) {
      cache = argv[++i];
    } else {
      std::fprintf(stderr, "usage: orvanta-restore-bench [--entries N] [--rounds R] [--cache DIR]\n");
      return 2;
    }
  }
  const bool keep = !cache.empty();
  const fs::path root = keep ? cache / ("restore-" + std::to_string(entries))
                             : fs::temp_directory_path() / ("ov-restore-bench-" + std::to_string(::getpid()));
  const fs::path source = root / "kaynak";
  const fs::path archive = root / "yedek" / "Orvanta_bench.ovyedek";
  if (!fs::exists(archive)) {
    fs::remove_all(root);
    ov::bench::GeneratorOptions options;
    options.entries = entries;
    options.last_day = must(ov::parse_date("2025-12-31"), "date");
    std::printf("generating %lld entries...\n", static_cast<long long>(entries));
    must(ov::bench::generate_data_folder(source, options), "generate");
    ov::Connection c = must(ov::open_database(ov::database_file_path(source)), "open source");
    auto created = must(ov::create_backup(c, archive.parent_path(), "manual", "bench"), "backup");
    must(ov::checkpoint_wal(std::move(c)), "close source");
    fs::rename(created.path, archive);
  }
  std::printf("database %.1f MB, archive %.1f MB, %d rounds\n", megabytes(ov::database_file_path(source)),
              megabytes(archive), rounds);

  const fs::path work = root / "calisma";
  const fs::path unzipped = root / "acilmis.db";
  std::vector<double> baselines, restores, restore_cpu;
  for (int round = 0; round < rounds; ++round) {
    const double unzip = timed([&] { unzip_database(archive, unzipped); });
    const double check = timed([&] { integrity_check(unzipped); });
    fs::remove(unzipped);
    fresh_copy(source, work);
    const double cpu = cpu_seconds();
    const double restore = restore_command(work, archive);
    restore_cpu.push_back(cpu_seconds() - cpu);
    baselines.push_back(unzip + check);
    restores.push_back(restore);
    std::printf("round %d: unzip %.3f s + integrity_check %.3f s = %.3f s; restore_backup %.3f s (cpu %.3f s); "
                "ratio %.2f\n",
                round + 1, unzip, check, unzip + check, restore, restore_cpu.back(), restore / (unzip + check));
  }
  std::printf("median: baseline %.3f s, restore_backup %.3f s, ratio %.2f (goal <= 3)\n", median(baselines),
              median(restores), median(restores) / median(baselines));

  // Where a restore's time goes, each step on its own over a fresh copy.
  fresh_copy(source, work);
  const fs::path scratch = root / "adim";
  fs::create_directories(scratch);
  const std::vector<Step> steps = {
      {"read_backup (inflate, CRC-32, SHA-256)",
       [&] { must(ov::read_backup(archive, [](std::span<const std::byte>) -> ov::Status { return {}; }), "read"); }},
      {"verify_backup_file", [&] { must(ov::verify_backup_file(work, archive), "verify"); }},
      {"create_backup of the current database",
       [&] {
         ov::Connection c = must(ov::open_database(ov::database_file_path(work)), "open current");
         must(ov::create_backup(c, scratch, "pre-restore", "bench"), "pre-restore backup");
         must(ov::checkpoint_wal(std::move(c)), "close current");
       }},
      {"  of which verify_snapshot of a copy",
       [&] {
         fs::copy_file(ov::database_file_path(work), scratch / "kopya.db", fs::copy_options::overwrite_existing);
         must(ov::verify_snapshot(scratch / "kopya.db"), "verify copy");
         ov::remove_database_files(scratch / "kopya.db");
       }},
      {"  of which sha256 of the database", [&] { (void)ov::sha256_hex(file_bytes(ov::database_file_path(work))); }},
      {"  of which write_backup_zip of the database",
       [&] { must(ov::write_backup_zip(scratch / "z.zip", {}, file_bytes(ov::database_file_path(work))), "zip"); }},
      {"read_backup_into_file, synced",
       [&] { must(ov::read_backup_into_file(archive, scratch / "gelen.db", "restore_failed", true), "incoming"); }},
      {"open_app_database (quick_check)",
       [&] {
         auto opened = must(ov::open_app_database(work, "bench", ov::pre_migration_backup_hooks()), "reopen");
         must(ov::checkpoint_wal(std::move(opened.connection)), "close reopened");
       }},
  };
  // Processor time beside wall time: on a busy machine the work done on
  // several threads at once shows in the first, not in the second.
  std::printf("  %-44s %9s %9s\n", "step", "wall", "cpu");
  for (const Step& step : steps) {
    const double cpu = cpu_seconds();
    const double wall = timed(step.body);
    std::printf("  %-44s %7.3f s %7.3f s\n", step.name, wall, cpu_seconds() - cpu);
  }

  if (!keep) fs::remove_all(root);
  return 0;
}
