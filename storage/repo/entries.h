// The ledger's entries: writing a draft with its lines and posting it,
// reading it back, voiding and restoring, header rewrites during a revision,
// idempotency look-ups, an account's entries, and audit rows.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;
class PendingLedgerVolume;

enum class EntryStatus : std::uint8_t {
  Draft = 0,   // being written; shown in no report
  Posted = 1,  // in force
  Void = 2,    // cancelled, kept with its time and reason
};

// "DRAFT", "POSTED" or "VOID".
std::string_view as_str(EntryStatus status);
std::ostream& operator<<(std::ostream& os, EntryStatus status);
// Exact match of the whole text; anything else is invalid_entry_status (Integrity).
Result<EntryStatus> parse_entry_status(std::string_view text);

// An entry as stored: its identity and state, and the draft it was written
// from (lines in their stored order, each account's subtype read from its row).
struct StoredEntry : EntryDraft {
  std::int64_t id = 0;
  std::int64_t book_id = 0;
  EntryStatus status = EntryStatus::Draft;
  std::int64_t revision = 1;

  const EntryDraft& draft() const { return *this; }
  bool operator==(const StoredEntry&) const = default;
};

// Inserts the draft with its lines and posts it; the posting trigger writes
// the CREATE audit row. Returns the new entry's id.
Result<std::int64_t> insert_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                  std::optional<std::string_view> idempotency_key,
                                  const Clock& clock = system_clock());
// The same inside a run of postings whose ledger volume is kept in `volume`.
Result<std::int64_t> insert_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                  std::optional<std::string_view> idempotency_key, PendingLedgerVolume& volume,
                                  const Clock& clock = system_clock());

// Appends the lines numbered from 1 in list order; the entry must be a draft.
Status insert_entry_lines(Connection& connection, std::int64_t book_id, std::int64_t entry_id, Date entry_date,
                          std::span<const Line> lines);

// The folded description, document number and line memos, in that order.
std::string entry_search_text(const EntryDraft& draft);

// entry_not_found also for an entry of another book.
Result<StoredEntry> load_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// POSTED to VOID; entry_not_editable when the entry is not posted.
Status mark_entry_void(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                       std::optional<std::string_view> reason, const Clock& clock = system_clock());
// VOID back to POSTED; entry_not_editable when the entry is not voided.
Status unvoid_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                    const Clock& clock = system_clock());

// The values of a revised entry's new header, in statement parameter order.
struct EntryHeaderUpdate {
  std::int64_t entry_id = 0;
  std::string date;  // date text
  std::optional<std::string> description;
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> related_entry_id;
  std::optional<std::string> document_no;
  std::int64_t revision = 1;  // the old revision plus one
  std::string search_text;
  std::string updated_at;
};

// Rewrites the header of an entry reopened as a draft (the kind never
// changes); returns the number of rows changed.
Result<std::int64_t> update_entry_header(Connection& connection, const EntryHeaderUpdate& header);

// Keys compare exactly, per book, whatever the entry's status.
Result<std::optional<std::int64_t>> find_entry_by_idempotency_key(Connection& connection, std::int64_t book_id,
                                                                  std::string_view key);

// Posted entries (of the kind, when given) with a line on the account, each
// once, by date and then id.
Result<std::vector<std::int64_t>> entry_ids_for_account(Connection& connection, std::int64_t book_id,
                                                        std::int64_t account_id, std::optional<EntryKind> kind);

Status insert_audit_log(Connection& connection, std::optional<std::int64_t> book_id, std::string_view entity,
                        std::optional<std::int64_t> entity_id, std::string_view action,
                        std::optional<std::string_view> reason, const Clock& clock = system_clock());

}  // namespace ov
