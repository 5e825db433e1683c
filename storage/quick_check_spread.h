// The structural part of the quick check, spread over connections that only
// read, on threads of their own, for a large file at start-up: one connection runs
// "PRAGMA quick_check(1)" over the whole file without evaluating CHECK
// constraints (the pages of every tree, the free list, NOT NULL and column
// types), the others run it table by table with them, largest tables first.
// Together they check what the single pragma checks.
#pragma once

#include <filesystem>

namespace ov {

// True only when every part answered "ok". False means "not known to be
// sound": a part found a problem, failed, or could not be started; the caller
// then runs the single pragma, whose answer holds.
bool quick_structure_ok_spread(const std::filesystem::path& database, unsigned connections);

}  // namespace ov
