// The sample book of a purpose, filled with its demo entries, for trying
// the program without touching one's own books.
#pragma once

#include <string_view>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"
#include "services/ledger/workspace.h"

namespace ov {

class Connection;

// demo_exists while any sample book exists; then the profile
// (profile_catalog_invalid, unknown_profile); one unit of work makes the book
// active and answers the workspace.
Result<Workspace> create_demo_book(Connection& connection, std::string_view profile_id, Date today,
                                   const Clock& clock = system_clock());

}  // namespace ov
