// Reading /proc/locks.
#include "support/posix_locks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ov::testing {

int posix_locks_held(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::ifstream locks("/proc/locks");
  int held = 0;
  for (std::string line; std::getline(locks, line);) {
    // "1: POSIX  ADVISORY  READ 4120 fd:01:918 1073741826 1073742335"; a
    // waiting request carries "->" after the number and holds nothing.
    std::istringstream fields(line);
    std::string number, type, mode, access, device;
    long pid = 0;
    if (!(fields >> number >> type) || type != "POSIX") continue;
    if (!(fields >> mode >> access >> pid >> device) || pid != ::getpid()) continue;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    if (inode == st.st_ino && makedev(major, minor) == st.st_dev) ++held;
  }
  return held;
}

}  // namespace ov::testing
