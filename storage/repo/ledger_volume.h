// The bound that keeps every figure the reads compute within 64 bits. Each
// posted entry balances, so the sum of any set of posted lines lies between
// minus and plus the debit volume: the sum of the positive line amounts
// over every posted line of every book. Foreign amounts do not balance, so
// their sums are bounded by the sum of their magnitudes, a holding unit's
// counted in millionths of the unit as its quantity text writes it.
//
// The reads also add stored values that are no lines to those sums: the
// pending dates of recurring items, loan plans, card limits and agreed
// amounts (the planned volume), and what foreign money and holdings are
// worth at the highest price their book has for them (the valued volume).
// Debit, planned and valued together stay within the bound, so no list,
// calendar, forecast, dashboard, all-books or report figure can leave it.
// Activity outputs are summed apart (the output volume). Figures that divide
// by a stored value (a goal's or a budget's percent, a cost per unit of an
// activity's measure or output) are kept inside by a smallest divisor the
// volume allows; see check_divisor.
//
// All volumes are kept, exactly, in one settings row that every change
// updates in the caller's unit of work; a change that would carry one beyond
// the bound is refused with amount_overflow. The cost is two cached
// statements per change, and for a line in a foreign currency or unit one
// lookup of its weights, whatever the book's size.
//
// The row is derived state, trusted as read on every path but one: before a
// change is refused on it, the tables are summed once (a cost that follows
// the database's size, on a path that is rare), and a row that was damaged
// from outside gives way to the true volume, which the change is decided on.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/amount.h"
#include "core/entry_draft.h"
#include "core/error.h"

namespace ov {

class Connection;

struct LedgerVolume {
  __int128 debit = 0;    // sum of the positive amounts
  __int128 foreign = 0;  // sum of |foreign_amount|, a holding unit's in millionths of the unit
  __int128 planned = 0;  // what stored plans can add to a figure in the base currency
  __int128 valued = 0;   // what foreign lines are worth at their highest price, in millionths of a minor unit
  __int128 output = 0;   // sum of the activity outputs, in millionths

  LedgerVolume& operator+=(const LedgerVolume& other);
  bool operator==(const LedgerVolume&) const = default;
};

// The volume the lines of one book add.
Result<LedgerVolume> volume_of(Connection& connection, std::int64_t book_id, std::span<const Line> lines);

// Whether the volume keeps every figure within 64 bits.
Result<bool> volume_fits(Connection& connection, const LedgerVolume& volume);

// The volume of everything stored; without a stored row (a database written
// before the row existed, or by a version that kept less in it) it is summed
// once from the tables, and not stored: reading never writes.
Result<LedgerVolume> ledger_volume(Connection& connection);

// Maps the volume summed from the tables to what a caller's volume stands
// for (the tables may hold a change already, or lack what a preview counts).
using VolumeTruth = std::function<LedgerVolume(const LedgerVolume& summed)>;

// The one check of a volume that was about to be refused: sums the tables
// (mapped by `truth`, unmapped when it is empty) and compares the sum with
// `trusted`, the volume from the stored row or carried from it. Nothing when
// they agree; else the warning is logged and the true volume returned. Never
// writes: a caller that writes stores what it decides on.
Result<std::optional<LedgerVolume>> recount_ledger_volume(Connection& connection, const LedgerVolume& trusted,
                                                          const VolumeTruth& truth);

// The volume after a change to `before` (the volume as the caller holds it:
// the stored row, or carried from it through a run), or amount_overflow as
// change_ledger_volume refuses it. A change it refuses is decided again on
// the volume the tables hold, should that differ (`before` is corrected in
// place then); once `recounted` is set the tables are not summed again, as
// `before` follows them since. Writes nothing.
Result<LedgerVolume> changed_ledger_volume(Connection& connection, LedgerVolume& before, const LedgerVolume& added,
                                           const LedgerVolume& removed, const VolumeTruth& truth, bool& recounted);

// Whether the tables hold a change when it is recorded: most writers record
// it first, a few (a price, an instalment, an occurrence's amount) after
// their write.
enum class TablesHold { Before, After };

// Adds `added` and takes away `removed`, refusing with amount_overflow when
// the result leaves the bound. Runs inside the caller's unit of work.
Status change_ledger_volume(Connection& connection, const LedgerVolume& added, const LedgerVolume& removed,
                            TablesHold tables = TablesHold::Before);

// The volume through a run of postings in one unit of work (an import's
// rows): read once, changed in memory under the same bound as
// change_ledger_volume, and stored by write(), which must come before the
// unit commits. The run's other writers of posted lines must not change the
// volume meanwhile.
class PendingLedgerVolume {
 public:
  static Result<PendingLedgerVolume> read(Connection& connection);
  // amount_overflow as change_ledger_volume refuses it; nothing changes then.
  Status add(Connection& connection, const LedgerVolume& added);
  Status write(Connection& connection) const;

 private:
  explicit PendingLedgerVolume(const LedgerVolume& volume) : volume_(volume) {}
  LedgerVolume volume_;
  bool changed_ = false;
  bool recounted_ = false;  // the tables were summed once for a refusal
};

// The volume of the lines of one entry whatever its status, or of all that
// one book holds: its posted lines, its plans and its outputs.
Result<LedgerVolume> entry_volume(Connection& connection, std::int64_t entry_id);
Result<LedgerVolume> book_volume(Connection& connection, std::int64_t book_id);

// Stored values that figures divide by. A percent is the debit side times
// 100 over a goal's target or a budget's limit; a cost per unit of measure
// or of output is the debit side times a million over an activity's measure
// or output, and an output per unit of measure the output volume times a
// million over the measure. Refuses a divisor too small for the volume as it
// stands with amount_overflow; the postings and outputs that would outgrow
// the divisors already stored are refused the same way.
enum class Divisor { Percent, Measure, Output };
Status check_divisor(Connection& connection, Divisor divisor, std::int64_t value);

// The valued volume of one unit's posted lines in a book at the book's
// highest price for it: taken before and after a price is stored, the two
// change the volume by what the new price changes.
Result<LedgerVolume> unit_value_volume(Connection& connection, std::int64_t book_id, std::string_view unit_code);

}  // namespace ov
