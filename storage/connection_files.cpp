// The process's list of database files open on a connection.
#include "storage/connection_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace {

struct OpenFile {
  dev_t device;
  ino_t inode;
  std::filesystem::path path;
};

struct Registry {
  std::mutex mutex;
  std::vector<OpenFile> open;  // one element per connection
};

// Never destroyed: a connection may close while the process ends.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

bool same_file(const struct stat& a, dev_t device, ino_t inode) { return a.st_dev == device && a.st_ino == inode; }

bool names(const std::filesystem::path& path, const struct stat& candidate) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && same_file(candidate, st.st_dev, st.st_ino);
}

}  // namespace

ConnectionFile::ConnectionFile(const std::filesystem::path& database) {
  struct stat st {};
  if (::stat(database.c_str(), &st) != 0) return;  // an in-memory or temporary database
  device_ = st.st_dev;
  inode_ = st.st_ino;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.open.push_back(OpenFile{device_, inode_, database});
  registered_ = true;
}

ConnectionFile::~ConnectionFile() {
  if (!registered_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto found =
      std::ranges::find_if(r.open, [&](const OpenFile& f) { return f.device == device_ && f.inode == inode_; });
  if (found != r.open.end()) r.open.erase(found);
}

bool opened_by_a_connection(const std::filesystem::path& path) {
  struct stat candidate {};
  if (::stat(path.c_str(), &candidate) != 0) return false;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const OpenFile& open : r.open) {
    if (same_file(candidate, open.device, open.inode)) return true;
    // The companions are compared by what their names hold now: SQLite
    // creates, truncates and deletes them while the connection lives.
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path companion = open.path;
      companion += suffix;
      if (names(companion, candidate)) return true;
    }
  }
  return false;
}

}  // namespace ov
