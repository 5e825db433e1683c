// What a benchmark's process holds in memory, and the side of a case that
// runs in a process of its own, so that its peak resident memory is that
// side's work alone and not what earlier cases left in the parent's heap.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/bench/fail_fast.h"

namespace ov::bench {

inline double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The highest resident memory of this process so far.
inline std::int64_t peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::atoll(line.c_str() + 6);
  return 0;
}

// Runs this program again with `args` and answers what it printed; a
// process that fails ends the benchmark with what it said.
inline std::string run_own_process(const std::vector<std::string>& args, const std::string& what) {
  auto quoted = [](const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
  };
  std::string command = quoted(std::filesystem::read_symlink("/proc/self/exe").string());
  for (const std::string& arg : args) command += " " + quoted(arg);
  std::fflush(stdout);
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) die("cannot start " + what + "'s process");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, child)) > 0;) out.append(buffer, got);
  if (::pclose(child) != 0) die(what + "'s process failed: " + out);
  return out;
}

}  // namespace ov::bench
