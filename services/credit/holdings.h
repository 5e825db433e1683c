// Holdings of gold, silver and user-defined units: the units and their prices,
// buying and selling at average cost, taking a trade back, and the overview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/error.h"
#include "core/money.h"
#include "services/ledger/posting.h"
#include "storage/repo/accounts.h"

namespace ov {

class Connection;
struct Book;

// --- units and prices -------------------------------------------------------

// One gold type as listed.
struct CurrencyView {
  std::string code;
  std::string name;
  std::string symbol;
  bool custom = false;  // a unit the user added

  bool operator==(const CurrencyView&) const = default;
};

// Any unit that is not money: invalid_currency for a malformed code,
// unknown_currency when missing, unknown_gold_type for a money currency.
Result<Currency> resolve_gold_type(Connection& connection, std::string_view code);

// The gold units and every user unit (silver is not among them), system
// units first, then in the order they were added.
Result<std::vector<CurrencyView>> list_gold_types(Connection& connection);

// Adds the next OZEL-n unit: by weight in grams with 3 decimals, otherwise
// counted by piece. name_required, name_too_long (above 30 characters),
// already_exists when a gold type's name folds the same.
Result<CurrencyView> create_gold_type(Connection& connection, std::string_view name, bool by_weight);

// Millionths of the base currency per whole unit that a trade of `quantity`
// (the unit's minor units) for `total` (base minor units) implies.
Result<Micro> trade_unit_price(Connection& connection, std::int64_t book_id, std::string_view unit_code, Amount total,
                               std::int64_t quantity);

// One asset account of the book in a currency other than the base one.
struct HoldingValuation {
  std::int64_t account_id = 0;
  std::string name;
  std::string currency;
  std::int64_t quantity = 0;  // minor units of the account's currency
  Amount cost = 0;            // base minor units
  std::optional<Amount> value;       // only with a price and a quantity above 0
  std::optional<Amount> unrealized;  // value - cost, together with value
  std::optional<Date> price_date;    // whenever a price was found

  bool operator==(const HoldingValuation&) const = default;
};

// Every such account with its posted lines up to the date, valued at the
// latest price entered on or before that date; in account order.
Result<std::vector<HoldingValuation>> gold_holding_value(Connection& connection, std::int64_t book_id, Date date);

// The quantity as a whole number with its decimals trimmed (12,5; 1.234,567).
Result<std::string> quantity_text(MinorDigits minor_digits, std::int64_t quantity);
// A price in millionths with its decimals trimmed (2.500; 2.500,5).
std::string price_text(Micro price_micro);
// More than 30 days older than `today`.
bool price_is_stale(Date price_date, Date today);

// --- trades -----------------------------------------------------------------

// A purchase or sale as the form sends it.
struct GoldTrade {
  std::string unit;
  std::string quantity;  // as typed, in whole units
  std::string total;     // as typed, in the base currency
  std::int64_t account_id = 0;  // the cash or bank account that pays or receives
  Date date;
};

struct ValidatedTrade {
  Currency unit;
  std::int64_t quantity = 0;  // the unit's minor units, at least 1
  Amount total = 0;           // base minor units, at least 1
  AccountRef account;

  bool operator==(const ValidatedTrade&) const = default;
};

// Every quantity fault is invalid_quantity; total and account faults keep
// their own codes.
Result<ValidatedTrade> check_gold_trade(Connection& connection, const Book& book, const GoldTrade& trade);

// The book's first HOLDING account in the unit (archived ones included).
Result<std::optional<AccountRef>> find_holding_account(Connection& connection, std::int64_t book_id,
                                                       std::string_view unit_code);

// Creates the unit's holding account on the first purchase.
Result<PostingResult> post_gold_purchase(Connection& connection, std::int64_t book_id, const GoldTrade& trade);

// Sells at average cost, the difference to proceeds going to realized gain
// or loss; insufficient_gold when less is held than sold.
Result<PostingResult> post_gold_sale(Connection& connection, std::int64_t book_id, const GoldTrade& trade);

// Voids an entry that moves a holding; gold_history_conflict when what is
// left would hold a negative quantity or cost.
Status revert_gold_move(Connection& connection, std::int64_t book_id, std::int64_t entry_id);

// --- overview ---------------------------------------------------------------

struct HoldingView {
  std::string code;
  std::string name;  // the unit's own name
  std::string symbol;
  std::string quantity_text;
  Amount cost = 0;
  std::optional<std::string> price_text;
  std::optional<Date> price_date;
  bool price_stale = false;
  std::optional<Amount> value;
  std::optional<Amount> unrealized;

  bool operator==(const HoldingView&) const = default;
};

struct GoldMoveView {
  std::int64_t id = 0;
  Date date;
  std::string name;
  bool buy = false;
  std::string quantity_text;
  std::string symbol;
  Amount amount = 0;                // money paid or received, never negative
  std::optional<Amount> realized;  // the gain (negative: loss) of what went out

  bool operator==(const GoldMoveView&) const = default;
};

struct GoldView {
  std::string currency;
  std::vector<CurrencyView> types;
  std::vector<HoldingView> holdings;
  Amount total_cost = 0;
  std::optional<Amount> total_value;  // only when every holding is priced
  std::optional<Amount> total_unrealized;
  Amount realized_total = 0;  // over every move, also those not shown
  std::vector<GoldMoveView> moves;  // newest first, at most 50

  bool operator==(const GoldView&) const = default;
};

inline constexpr std::size_t kGoldMovesShown = 50;

// What the book holds on `today`, its cost and value, and the latest moves.
Result<GoldView> load_gold_holdings(Connection& connection, std::int64_t book_id, Date today);

}  // namespace ov
