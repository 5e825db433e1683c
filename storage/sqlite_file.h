// Reading the bytes of a database file through the descriptor SQLite holds
// for it, never through one of our own. On Linux closing any descriptor of a
// file drops every POSIX lock the process holds on it; SQLite would go on
// believing in its locks, and another process would find the file unlocked,
// fold the write-ahead log in and delete it under the running connection.
// SQLite knows this: it keeps a descriptor it is done with open until no
// connection of the process holds a lock on the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

struct sqlite3;
struct sqlite3_file;

namespace ov {

class Connection;

// Receives a file's bytes in order; answering false stops the reading.
using FileBytesSink = std::function<bool(std::span<const std::byte> piece)>;

class SqliteFile {
 public:
  // Opens `path` for reading through SQLite's file layer, on a connection of
  // its own that runs no statement: nothing of the file is interpreted. The
  // log and shared-memory files of a database that a connection of the
  // process has open must not be opened this way (SQLite locks them through
  // the database). Nothing for a path that is no regular file.
  static std::optional<SqliteFile> open(const std::filesystem::path& path);
  // The database file of an open connection.
  static SqliteFile database_of(Connection& connection);
  // The write-ahead log as the connection holds it; nothing while it has none open.
  static std::optional<SqliteFile> log_of(Connection& connection);

  SqliteFile(SqliteFile&&) noexcept;
  SqliteFile& operator=(SqliteFile&&) noexcept;
  ~SqliteFile();

  // The size the file has now; nothing when it cannot be learnt.
  std::optional<std::uint64_t> size() const;
  // Reads the file from its start in blocks of `block.size()` bytes up to the
  // size it has now, handing each to `sink`; false when a read failed (a
  // file that shrank meanwhile simply ends early).
  bool read(std::span<std::byte> block, const FileBytesSink& sink) const;

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  SqliteFile(sqlite3_file* file, std::unique_ptr<sqlite3, Close> owner);
  sqlite3_file* file_;
  std::unique_ptr<sqlite3, Close> owner_;  // only for a file opened by open()
};

// The wal-index a connection keeps in its shared-memory file, read through
// the connection's own mapping of it, region by region; false when a region
// could not be mapped. Nothing is handed over while the connection has no
// write-ahead log open.
bool read_shared_memory(Connection& connection, const FileBytesSink& sink);

}  // namespace ov
