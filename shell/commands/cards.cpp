// The credit-card panel's command: one card's debt, limit, statements and
// instalment purchases as of the client's date.
#include "shell/commands/registry_parts.h"

#include "services/credit/cards.h"
#include "shell/dispatch/frame.h"
#include "shell/records/credit_records.h"
#include "shell/records/ledger_replies.h"

namespace ov {
namespace {

using namespace records;

void write_optional_day(json::Writer& w, std::optional<std::uint8_t> day) {
  if (day)
    w.integer(*day);
  else
    w.null();
}

std::string write_card_overview(const CardOverview& o) {
  json::Writer w;
  w.begin_object()
      .key("accountId").integer(o.account_id)
      .key("name").string(o.name)
      .key("currency").string(o.currency)
      .key("debt").money(o.debt)
      .key("limit").optional_money(o.limit)
      .key("available").optional_money(o.available)
      .key("statementDay");
  write_optional_day(w, o.statement_day);
  w.key("dueDay");
  write_optional_day(w, o.due_day);
  w.key("lastStatement");
  if (o.last_statement)
    write_card_statement(w, *o.last_statement);
  else
    w.null();
  w.key("nextClosing");
  write_optional_date(w, o.next_closing);
  w.key("nextSoFar").money(o.next_so_far).key("purchases").begin_array();
  for (const CardPurchase& p : o.purchases) write_card_purchase(w, p);
  w.end_array().key("history").begin_array();
  for (const CardStatement& s : o.history) write_card_statement(w, s);
  w.end_array().key("payText").string(o.pay_text).end_object();
  return w.take();
}

void get_card(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(account_id, args->i64("accountId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_card_overview(OV_TRY(compute_card_overview(c, book_id, account_id, today)));
  });
}

}  // namespace

void register_card_commands(CommandRegistry& r) { r.add("get_card", &get_card); }

}  // namespace ov
