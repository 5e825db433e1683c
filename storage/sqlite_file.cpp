// Reading files through SQLite's file layer and its descriptors.
#include "storage/sqlite_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "storage/db.h"

namespace ov {
namespace {

// The size of one region of the wal-index, as SQLite maps it.
constexpr int kShmRegionBytes = 32 * 1024;

sqlite3_file* file_pointer(sqlite3* db, int op) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", op, &file) != SQLITE_OK) return nullptr;
  return file;
}

}  // namespace

void SqliteFile::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteFile::SqliteFile(sqlite3_file* file, std::unique_ptr<sqlite3, Close> owner)
    : file_(file), owner_(std::move(owner)) {}
SqliteFile::SqliteFile(SqliteFile&&) noexcept = default;
SqliteFile& SqliteFile::operator=(SqliteFile&&) noexcept = default;
SqliteFile::~SqliteFile() = default;

std::optional<SqliteFile> SqliteFile::open(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, Close> owner(raw);
  if (rc != SQLITE_OK) return std::nullopt;
  sqlite3_file* file = file_pointer(raw, SQLITE_FCNTL_FILE_POINTER);
  if (!file || !file->pMethods) return std::nullopt;
  return SqliteFile(file, std::move(owner));
}

SqliteFile SqliteFile::database_of(Connection& connection) {
  return SqliteFile(file_pointer(connection.handle(), SQLITE_FCNTL_FILE_POINTER), nullptr);
}

std::optional<SqliteFile> SqliteFile::log_of(Connection& connection) {
  sqlite3_file* file = file_pointer(connection.handle(), SQLITE_FCNTL_JOURNAL_POINTER);
  if (!file || !file->pMethods) return std::nullopt;
  return SqliteFile(file, nullptr);
}

std::optional<std::uint64_t> SqliteFile::size() const {
  if (!file_ || !file_->pMethods) return std::nullopt;
  sqlite3_int64 size = 0;
  if (file_->pMethods->xFileSize(file_, &size) != SQLITE_OK || size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool SqliteFile::read(std::span<std::byte> block, const FileBytesSink& sink) const {
  std::optional<std::uint64_t> size = this->size();
  if (!size || block.empty()) return false;
  for (std::uint64_t offset = 0; offset < *size;) {
    const auto want = static_cast<int>(std::min<std::uint64_t>(block.size(), *size - offset));
    const int rc = file_->pMethods->xRead(file_, block.data(), want, static_cast<sqlite3_int64>(offset));
    if (rc == SQLITE_IOERR_SHORT_READ) {
      // Cut short meanwhile: what is left of it is read again, and that ends it.
      size = this->size();
      if (!size) return false;
      if (*size <= offset) return true;
      continue;
    }
    if (rc != SQLITE_OK) return false;
    if (!sink(block.first(static_cast<std::size_t>(want)))) return true;
    offset += static_cast<std::uint64_t>(want);
  }
  return true;
}

bool read_shared_memory(Connection& connection, const FileBytesSink& sink) {
  // Without an open log the connection may not have mapped the file yet, and
  // mapping it first would let SQLite start it afresh.
  if (!SqliteFile::log_of(connection)) return true;
  sqlite3_file* file = file_pointer(connection.handle(), SQLITE_FCNTL_FILE_POINTER);
  if (!file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) return true;
  for (int region = 0;; ++region) {
    volatile void* mapped = nullptr;
    // Without extending: past the end of the file nothing is mapped.
    if (file->pMethods->xShmMap(file, region, kShmRegionBytes, 0, &mapped) != SQLITE_OK) return false;
    if (!mapped) return true;
    // The region is shared with other processes; it is copied as it is now.
    const auto* bytes = const_cast<const std::byte*>(static_cast<volatile std::byte*>(mapped));
    if (!sink(std::span(bytes, kShmRegionBytes))) return true;
  }
}

}  // namespace ov
