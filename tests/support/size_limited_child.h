// Runs a piece of a test in a child process whose files may not grow past a
// size (RLIMIT_FSIZE): every write beyond it fails with EFBIG, as writes fail
// on a full disk, without a small file system of its own, which a test
// cannot mount.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ov::testing {

// The text `body` returns in the child, or "child ended abnormally" when it
// did not end on its own. The child shares nothing with the test but the
// files: it opens its own connections, and ends without running destructors.
inline std::string in_child_with_file_limit(std::uint64_t limit, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the child
    rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    std::string out = ::setrlimit(RLIMIT_FSIZE, &size) == 0 ? body() : "no limit";
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally";
  return out;
}

}  // namespace ov::testing
