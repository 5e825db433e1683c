// Shared ground for the backup tests: a data folder holding a migrated
// database with two books and a few entries, a fixed clock, digests of every
// table for comparing two databases, and raw file helpers.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "storage/backup/manifest.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/migrations.h"
#include "storage/repo/entries.h"
#include "support/temp_dir.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kBackupMoment = "2026-03-01T08:45:10Z";

inline Connection open_migrated(const fs::path& database) {
  auto conn = open_database(database);
  if (!conn) throw std::runtime_error("open_database: " + conn.error().code);
  if (auto migrated = run_migrations(*conn); !migrated) throw std::runtime_error("migrate: " + migrated.error().code);
  return std::move(*conn);
}

struct BackupFixture {
  TempDir dir;
  fs::path data = dir / "veri";
  std::optional<Connection> conn;
  FixtureBook home;
  FixedClock clock{file_time_of(kBackupMoment)};

  BackupFixture() {
    if (!prepare_data_folder(data)) throw std::runtime_error("prepare_data_folder");
    conn.emplace(open_migrated(database_file_path(data)));
    home = create_fixture_book(*conn, "Ev Defteri");
    FixtureBook farm = create_fixture_book(*conn, "Çiftlik");
    post_test_expense(*conn, home, "2026-02-01", 1250);
    post_test_expense(*conn, home, "2026-02-02", 990);
    post_test_expense(*conn, farm, "2026-02-03", 40000);
    std::int64_t voided = post_test_expense(*conn, farm, "2026-02-04", 5);
    if (!mark_entry_void(*conn, farm.id, voided, "yanlış", clock)) throw std::runtime_error("void");
  }
  Connection& connection() { return *conn; }
};

// Every row of every table, as sorted text lines, per table name.
inline std::map<std::string, std::string> table_digests(Connection& conn) {
  std::map<std::string, std::string> out;
  sqlite3* db = conn.handle();
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const auto& table : tables) {
    std::vector<std::string> rows;
    std::string sql = "SELECT * FROM \"" + table + "\"";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        row += text ? reinterpret_cast<const char*>(text) : "<NULL>";
        row += '\x1f';
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    std::sort(rows.begin(), rows.end());
    std::string all;
    for (const auto& r : rows) all += r + "\n";
    out[table] = sha256_hex(std::as_bytes(std::span(all.data(), all.size())));
  }
  return out;
}

inline std::vector<std::byte> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(chars.size());
  std::transform(chars.begin(), chars.end(), out.begin(), [](char c) { return static_cast<std::byte>(c); });
  return out;
}

inline void write_bytes(const fs::path& path, std::span<const std::byte> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::span<const std::byte> as_span(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

// The bytes of a text, to compare with read_bytes.
inline std::vector<std::byte> read_bytes_of(std::string_view text) {
  auto s = as_span(text);
  return {s.begin(), s.end()};
}

// The names in a folder (files and folders), sorted; empty when it is missing.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ov::testing
