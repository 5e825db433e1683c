// Runs a piece of a test in a child process whose files may not grow past a
// size (RLIMIT_FSIZE): every write beyond it fails with EFBIG, as writes fail
// on a full disk, without a small file system of its own, which a test
// cannot mount.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/child_output.h"

namespace ov::testing {

// The text `body` returns in the child, as output_of_child gives it; the
// child opens its own connections.
inline std::string in_child_with_file_limit(std::uint64_t limit, const std::function<std::string()>& body) {
  return output_of_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the child
    rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    return ::setrlimit(RLIMIT_FSIZE, &size) == 0 ? body() : std::string("no limit");
  });
}

}  // namespace ov::testing
