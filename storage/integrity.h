// Checks that a database file can be trusted: SQLite's structural check and
// the ledger invariants that constraints and triggers should make impossible.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

// Problem codes in the order of the checks, each at most once; empty when sound.
using ProblemList = std::vector<std::string>;

// The cheap check of an ordinary start: the structure up to its first finding, and leftover drafts.
Result<ProblemList> quick_check(Connection& connection);
// The same, with a shortcut for the structure: when `known_sound` answers
// true the pragma is not run on `connection` (start-up spreads it over threads).
Result<ProblemList> quick_check(Connection& connection, const std::function<bool()>& known_sound);
// Every check, reading whole tables; for a file that must be trusted anew.
Result<ProblemList> collect_integrity_problems(Connection& connection);
// The same checks and list for the database file open on `connection`, the
// structural check spread over connections that only read (on `connection`
// alone when the spread answers anything but "ok") and the others on
// connections of their own at the same time.
Result<ProblemList> collect_integrity_problems(Connection& connection, const std::filesystem::path& file);

// Nothing for an empty list; else `database_integrity_failed` with the codes joined by commas.
Status check_database(ProblemList problems);

Status quick_check_database(Connection& connection);
Status quick_check_database(Connection& connection, const std::function<bool()>& known_sound);
Status full_check_database(Connection& connection);

}  // namespace ov
