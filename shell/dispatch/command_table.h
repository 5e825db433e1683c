// The fixed table of the 130 command names with their modes, and the exact
// lookup the dispatcher routes by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov {

enum class CommandMode : std::uint8_t { Sync, Async };

struct CommandName {
  std::string_view name;
  CommandMode mode;
};

inline constexpr std::size_t kCommandCount = 130;
extern const std::array<CommandName, kCommandCount> kCommandNames;

// Index into kCommandNames of the exact name, or -1. Names outside 8..24
// bytes are refused before any comparison.
int find_command(std::string_view name);

}  // namespace ov
