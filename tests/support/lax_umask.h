// The usual desktop umask (022) for the life of one test, so that files that
// are meant to be private prove it; the old mask comes back afterwards.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace ov::testing {

struct LaxUmask {
  mode_t saved = ::umask(022);
  LaxUmask() = default;
  LaxUmask(const LaxUmask&) = delete;
  LaxUmask& operator=(const LaxUmask&) = delete;
  ~LaxUmask() { ::umask(saved); }
};

// The permission bits of a path itself (a link is not followed); 0 when missing.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace ov::testing
