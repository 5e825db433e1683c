// The posting core of the ledger: every entry is posted, revised, voided,
// restored and undone through these operations, each one unit of work.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/entry_draft.h"
#include "core/error.h"

namespace ov {

class Connection;
class PendingLedgerVolume;
class PostingReads;
struct Book;

struct PostingResult {
  std::int64_t entry_id = 0;
  // The idempotency key had been used in the book before: entry_id is the
  // earlier entry and nothing was posted.
  bool duplicate = false;

  bool operator==(const PostingResult&) const = default;
};

// Validates the draft, answers an earlier entry of the same kind under the
// key with duplicate set (an entry of another kind is duplicate_request),
// checks every line's account reference against its stored account
// (account_not_found, account_ref_mismatch), then inserts and posts it.
Result<PostingResult> post_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                 std::optional<std::string_view> idempotency_key);

// The same for the book already loaded, reading accounts through `reads`;
// inside a run of postings, with the run's ledger volume.
Result<PostingResult> post_entry(PostingReads& reads, const Book& book, const EntryDraft& draft,
                                 std::optional<std::string_view> idempotency_key,
                                 PendingLedgerVolume* run_volume = nullptr);

// Replaces a posted entry's header and lines by the draft's, keeping the old
// state as a revision snapshot with the reason. entry_not_editable unless
// the entry is posted; entry_kind_is_fixed when the kinds differ.
Status revise_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id, const EntryDraft& draft,
                    std::optional<std::string_view> reason);

// POSTED to VOID with the time and reason, together with the other half of a
// transfer between books. entry_not_editable unless the entry is posted.
Status void_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id, std::string_view reason);

// VOID back to POSTED (with the other half of a transfer between books) when
// what it depends on still allows it.
Status restore_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// Voids a posted entry with the reason "geri alındı" unless payments, refunds
// or a loan's payments hang on it.
Status undo_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// After a change: debt_has_refunds when the refunds of the debt the entry
// opened are no longer covered by what was paid and what is still open.
Status check_debt_refunds(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// After a change: foreign_history_conflict when a foreign-currency cash or
// bank account of the list is left with a negative sum, or with a base sum
// but no sum in its own currency.
Status check_foreign_balances(Connection& connection, const Book& book, std::span<const AccountRef> accounts);

}  // namespace ov
