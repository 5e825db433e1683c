// The holdings screen of a book on one day: what each unit holds, its cost
// and value at the last price entered, realized results and latest moves.
#include <algorithm>
#include <utility>

#include "services/credit/checked_math.h"
#include "services/credit/holdings.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"
#include "storage/repo/row_reading.h"

namespace ov {
namespace {

using credit::add_checked;

// The move an entry makes on one holding account.
Result<GoldMoveView> move_of(const StoredEntry& entry, std::int64_t account_id, const Currency& unit) {
  const Line* held = nullptr;
  Amount money = 0;  // what the cash and bank lines sum to
  for (const Line& line : entry.lines) {
    if (held == nullptr && line.account.id == account_id) held = &line;
    if (line.account.subtype == AccountSubtype::Cash || line.account.subtype == AccountSubtype::Bank)
      money = OV_TRY(add_checked(money, line.amount));
  }
  GoldMoveView move;
  move.id = entry.id;
  move.date = entry.date;
  move.name = unit.name;
  move.symbol = unit.symbol;
  const Amount held_amount = held == nullptr ? 0 : held->amount;
  const std::int64_t held_quantity = held == nullptr ? 0 : held->foreign_amount.value_or(0);
  move.buy = held_amount > 0;
  move.quantity_text = OV_TRY(quantity_text(unit.minor_digits, OV_TRY(repo_detail::checked_abs(held_quantity))));
  move.amount = OV_TRY(repo_detail::checked_abs(money));
  if (!move.buy) move.realized = OV_TRY(add_checked(held_amount, money));
  return move;
}

}  // namespace

Result<GoldView> load_gold_holdings(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  GoldView view;
  for (const HoldingValuation& valued : OV_TRY(gold_holding_value(connection, book_id, today))) {
    const Currency unit = OV_TRY(load_currency(connection, valued.currency));
    // Foreign money is valued by the same operation but is not a holding.
    if (unit.kind == "FIAT") continue;

    for (const std::int64_t entry_id : OV_TRY(entry_ids_for_account(connection, book_id, valued.account_id, {}))) {
      const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
      GoldMoveView move = OV_TRY(move_of(entry, valued.account_id, unit));
      if (move.realized) view.realized_total = OV_TRY(add_checked(view.realized_total, *move.realized));
      view.moves.push_back(std::move(move));
    }

    if (valued.quantity <= 0) continue;
    HoldingView holding;
    holding.code = unit.code;
    holding.name = unit.name;
    holding.symbol = unit.symbol;
    holding.quantity_text = OV_TRY(quantity_text(unit.minor_digits, valued.quantity));
    holding.cost = valued.cost;
    if (const auto price = OV_TRY(unit_price_at(connection, book_id, unit.code, today)))
      holding.price_text = price_text(price->price_micro);
    holding.price_date = valued.price_date;
    holding.price_stale = valued.price_date.has_value() && price_is_stale(*valued.price_date, today);
    holding.value = valued.value;
    holding.unrealized = valued.unrealized;
    view.holdings.push_back(std::move(holding));
  }

  std::stable_sort(view.moves.begin(), view.moves.end(), [](const GoldMoveView& a, const GoldMoveView& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.id > b.id;
  });
  if (view.moves.size() > kGoldMovesShown) view.moves.resize(kGoldMovesShown);

  bool all_valued = !view.holdings.empty();
  Amount total_value = 0;
  for (const HoldingView& holding : view.holdings) {
    view.total_cost = OV_TRY(add_checked(view.total_cost, holding.cost));
    if (!holding.value) all_valued = false;
    else if (all_valued) total_value = OV_TRY(add_checked(total_value, *holding.value));
  }
  if (all_valued) {
    view.total_value = total_value;
    view.total_unrealized = OV_TRY(credit::sub_checked(total_value, view.total_cost));
  }

  view.types = OV_TRY(list_gold_types(connection));
  view.currency = book.base_currency;
  return view;
}

}  // namespace ov
