// A whole percent of the planning services turned into the tenths of a
// percent that a report's percent cells and progress charts carry.
#pragma once

#include <cstdint>
#include <limits>

namespace ov {

// Held at the 64-bit ends instead of wrapping, so an absurd percent still
// reads as "very large" rather than as a negative one.
inline std::int64_t whole_percent_tenths(std::int64_t percent) {
  std::int64_t tenths = 0;
  if (__builtin_mul_overflow(percent, std::int64_t{10}, &tenths)) {
    return percent < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return tenths;
}

}  // namespace ov
