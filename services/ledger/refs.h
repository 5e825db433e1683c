// The account references that drafts are built from: an account of the book,
// its system account of a subtype, and that system account made on demand.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;

// account_not_found when the book has no such account.
Result<AccountRef> load_account_ref(Connection& connection, std::int64_t book_id, std::int64_t account_id);

// The book's system account of the subtype with the lowest id;
// account_not_found with the parameter `subtype` when there is none.
Result<AccountRef> load_system_account_ref(Connection& connection, std::int64_t book_id, AccountSubtype subtype);

// As load_system_account_ref, but a missing one is created in the book's base
// currency under `name` (" ·" appended when a top-level account of the same
// type already bears it). Writes, so it runs inside the caller's unit of work.
Result<AccountRef> ensure_system_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                         std::string_view name);

}  // namespace ov
