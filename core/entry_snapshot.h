// The JSON form of an entry draft kept with every revision: one exact byte
// sequence when written, standard JSON with strict field rules when read.
#pragma once

#include <string>
#include <string_view>

#include "core/entry_draft.h"
#include "core/error.h"

namespace ov {

// Compact JSON, every key always present (absent values as null), keys in a
// fixed order; the same draft always gives the same bytes.
std::string entry_snapshot_json(const EntryDraft& draft);

// Accepts the written form and the usual variations of JSON (white space,
// members in any order, unknown members, records as arrays of their values).
// Fails with invalid_entry_snapshot (Integrity), whose `message` parameter
// says what was wrong and `offset` where. Does not validate the draft.
Result<EntryDraft> read_entry_snapshot(std::string_view text);

}  // namespace ov
