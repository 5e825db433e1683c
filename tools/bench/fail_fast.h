// A benchmark stops at its first failure: nothing after it would measure the
// same work. The message names the program, as the shell's own tools do.
#pragma once

#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/error.h"

namespace ov::bench {

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

template <class T>
T must(Result<T> r, const std::string& what) {
  if (!r) die(what + ": " + r.error().one_line());
  return std::move(*r);
}

inline void must(Status r, const std::string& what) {
  if (!r) die(what + ": " + r.error().one_line());
}

}  // namespace ov::bench
