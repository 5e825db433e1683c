// Which files the database connections of this process have open. On Linux
// closing any descriptor of a file drops every POSIX lock the process holds
// on it, and SQLite then believes in locks it no longer has: the database a
// connection has open, its write-ahead log and its shared-memory file are
// read only through SQLite (storage/sqlite_file.h), never opened with a
// descriptor of our own. A path that comes from outside (a file the user
// picked, a folder the user chose) is tested here before it is opened.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace ov {

// Counts a database file as open on a connection for the registration's life.
class ConnectionFile {
 public:
  explicit ConnectionFile(const std::filesystem::path& database);
  ~ConnectionFile();
  ConnectionFile(const ConnectionFile&) = delete;
  ConnectionFile& operator=(const ConnectionFile&) = delete;

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool registered_ = false;
};

// Whether `path` names (under any name: a link counts) a database file a
// connection of this process has open, or that file's -wal or -shm. Only
// metadata is read.
bool opened_by_a_connection(const std::filesystem::path& path);

}  // namespace ov
