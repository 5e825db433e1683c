// The bound that keeps every total of posted lines within 64 bits. Each
// posted entry balances, so the sum of any set of posted lines lies between
// minus and plus the debit volume: the sum of the positive line amounts
// over every posted line of every book. Foreign amounts do not balance, so
// their sums are bounded by the sum of their magnitudes. Both volumes are
// kept, exactly, in one settings row that every change of posted lines
// updates in the caller's unit of work; a change that would carry either
// beyond the signed 64-bit range is refused with amount_overflow, so no
// balance, list, dashboard, all-books or report total can overflow later.
// The cost is two cached statements per change, whatever the book's size.
#pragma once

#include <span>

#include "core/entry_draft.h"
#include "core/error.h"

namespace ov {

class Connection;

struct LedgerVolume {
  __int128 debit = 0;    // sum of the positive amounts
  __int128 foreign = 0;  // sum of |foreign_amount|

  LedgerVolume& operator+=(const LedgerVolume& other);
  bool operator==(const LedgerVolume&) const = default;
};

LedgerVolume volume_of(std::span<const Line> lines);

// Whether the volume keeps every total within 64 bits.
bool within_bound(const LedgerVolume& volume);

// The volume of every posted line as stored; without a stored row (a
// database written before the row existed) it is summed from the lines once,
// and not stored: reading never writes.
Result<LedgerVolume> ledger_volume(Connection& connection);

// Adds `added` and takes away `removed`, refusing with amount_overflow when
// the result leaves the bound. Runs inside the caller's unit of work.
Status change_ledger_volume(Connection& connection, const LedgerVolume& added, const LedgerVolume& removed);

// The volume of the lines of one entry whatever its status, or of the posted
// lines of one book.
Result<LedgerVolume> entry_volume(Connection& connection, std::int64_t entry_id);
Result<LedgerVolume> book_volume(Connection& connection, std::int64_t book_id);

}  // namespace ov
