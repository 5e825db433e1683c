// Gold and unit holding commands: the holdings with their values and moves,
// buying, selling, taking a move back, entering a day's price and adding a
// unit of the user's own.
#include "shell/commands/registry_parts.h"

#include "services/credit/holdings.h"
#include "services/ledger/rate_text.h"
#include "shell/dispatch/frame.h"
#include "shell/records/credit_records.h"
#include "shell/records/ledger_replies.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using namespace records;

std::string write_gold_view(const GoldView& g) {
  json::Writer w;
  w.begin_object().key("currency").string(g.currency).key("types").begin_array();
  for (const CurrencyView& t : g.types) write_currency_view(w, t);
  w.end_array().key("holdings").begin_array();
  for (const HoldingView& h : g.holdings) {
    w.begin_object()
        .key("code").string(h.code)
        .key("name").string(h.name)
        .key("symbol").string(h.symbol)
        .key("quantityText").string(h.quantity_text)
        .key("cost").money(h.cost)
        .key("priceText").optional_string(h.price_text)
        .key("priceDate");
    write_optional_date(w, h.price_date);
    w.key("priceStale").boolean(h.price_stale)
        .key("value").optional_money(h.value)
        .key("unrealized").optional_money(h.unrealized)
        .end_object();
  }
  w.end_array()
      .key("totalCost").money(g.total_cost)
      .key("totalValue").optional_money(g.total_value)
      .key("totalUnrealized").optional_money(g.total_unrealized)
      .key("realizedTotal").money(g.realized_total)
      .key("moves").begin_array();
  for (const GoldMoveView& m : g.moves) {
    w.begin_object().key("id").integer(m.id).key("date");
    write_date(w, m.date);
    w.key("name").string(m.name)
        .key("buy").boolean(m.buy)
        .key("quantityText").string(m.quantity_text)
        .key("symbol").string(m.symbol)
        .key("amount").money(m.amount)
        .key("realized").optional_money(m.realized)
        .end_object();
  }
  w.end_array().end_object();
  return w.take();
}

void get_gold(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_gold_view(OV_TRY(load_gold_holdings(c, book_id, today)));
  });
}

template <Result<PostingResult> (*Post)(Connection&, std::int64_t, const GoldTrade&)>
void gold_trade_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_gold_trade));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(Post(c, book_id, input)));
  });
}

void cancel_gold_move(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(revert_gold_move(c, book_id, entry_id));
    return std::string("null");
  });
}

Status store_gold_price(Connection& c, std::int64_t book_id, std::string_view unit, std::string_view price,
                        Date today) {
  OV_TRY(load_book(c, book_id));
  // Only metals and the user's own units take prices here; money has rates.
  const Currency currency = OV_TRY(resolve_gold_type(c, unit));
  const Micro price_micro = OV_TRY(parse_exchange_rate(price));
  return unit_of_work(c, [&] { return set_unit_price(c, book_id, currency.code, today, price_micro); });
}

void set_gold_price(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(unit, args->text("unit"));
  OV_ARG(price, args->text("price"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(store_gold_price(c, book_id, unit, price, today));
    return std::string("null");
  });
}

void add_gold_type(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(name, args->text("name"));
  OV_ARG(by_weight, args->boolean("byWeight"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_currency_view(OV_TRY(create_gold_type(c, name, by_weight)));
  });
}

}  // namespace

void register_gold_commands(CommandRegistry& r) {
  r.add("get_gold", &get_gold);
  r.add("buy_gold", &gold_trade_command<&post_gold_purchase>);
  r.add("sell_gold", &gold_trade_command<&post_gold_sale>);
  r.add("cancel_gold_move", &cancel_gold_move);
  r.add("set_gold_price", &set_gold_price);
  r.add("add_gold_type", &add_gold_type);
}

}  // namespace ov
