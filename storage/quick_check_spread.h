// The structural part of the quick check (at start-up) or of the integrity
// check (of a file to be trusted anew, such as a backup's copy), spread over
// connections that only read, on threads of their own: one connection runs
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

// The same for "PRAGMA integrity_check": the whole file as above, and every
// table with its indexes by "PRAGMA integrity_check(table)", which also
// compares each index with the table's rows.
bool integrity_structure_ok_spread(const std::filesystem::path& database, unsigned connections);

}  // namespace ov
