// What money leaving a foreign-currency account costs: the account's holding
// in its own currency carries a cost in the base currency, and what leaves it
// takes its weighted average share of that cost, the difference to the day's
// value standing on a realized exchange gain or loss line of its own.
#pragma once

#include <cstdint>
#include <optional>

#include "core/amount.h"
#include "core/entry_draft.h"
#include "core/error.h"
#include "core/money.h"

namespace ov {

class Connection;
struct Book;

// The account's holding without the lines of `excluded` (the entry being
// edited), and what taking `amount` of it out for `proceeds` costs.
// insufficient_quantity when the account holds less than `amount`.
Result<HoldingSale> foreign_sale(Connection& connection, std::int64_t book_id, const AccountRef& account,
                                 Amount amount, Amount proceeds, std::optional<std::int64_t> excluded);

// Completes the draft's one line on the foreign-currency account, built at
// the day's value: money coming in gets `amount` in the account's currency
// and the rate; money going out is reduced at the average cost, with the
// realized gain or loss line appended.
Result<EntryDraft> with_foreign_cost(Connection& connection, const Book& book, EntryDraft draft,
                                     const AccountRef& account, Amount amount, Micro rate_micro,
                                     std::optional<std::int64_t> excluded);

}  // namespace ov
