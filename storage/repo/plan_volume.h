// What the stored values that are no lines add to the ledger volume: the
// most any read can make of each, as the reads compute them.
//
// - A recurring item's amount, on every pending date one read can hold: the
//   calendar, the forecast and the dashboard take the pending dates up to
//   today and those after it, each expansion at most kPendingDatesPerSpan.
// - A one-off amount of one occurrence, once: it stands in for the item's
//   amount on its date.
// - A loan instalment's principal, interest and tax: its payment and the
//   loan's remaining sum.
// - A card's limit: its available amount is the limit plus what the card
//   holds in credit.
// - An activity's agreed amount: what is left unbilled is the agreed amount
//   less the income, which refunds can make negative.
// - An activity output's quantity, in the output volume: the outputs of a
//   period are summed.
#pragma once

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "core/money.h"
#include "storage/repo/ledger_volume.h"

namespace ov {

class Connection;

inline constexpr __int128 kPendingDatesPerSpan = 1000;
inline constexpr __int128 kPendingDatesPerRead = 2 * kPendingDatesPerSpan;

LedgerVolume recurring_amount_volume(Amount amount);
// A one-off amount, an instalment's part, a card limit or an agreed amount.
LedgerVolume planned_volume(Amount amount);
LedgerVolume output_volume(Micro quantity);

// The volume of one book's plans and outputs.
Result<LedgerVolume> book_plan_volume(Connection& connection, std::int64_t book_id);

// The planned volume of what one row holds now, for a change that replaces it.
Result<LedgerVolume> stored_recurring_volume(Connection& connection, std::int64_t book_id, std::int64_t recurring_id);
Result<LedgerVolume> stored_occurrence_volume(Connection& connection, std::int64_t recurring_id, Date due_date);
Result<LedgerVolume> stored_installment_volume(Connection& connection, std::int64_t installment_id);
Result<LedgerVolume> stored_agreed_volume(Connection& connection, std::int64_t book_id, std::int64_t activity_id);
Result<LedgerVolume> stored_output_volume(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                          std::int64_t output_id);

}  // namespace ov
