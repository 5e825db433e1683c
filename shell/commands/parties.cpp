// People commands: a book's people and companies with their balances, and
// one party's debts and recent entries.
#include "shell/commands/registry_parts.h"

#include "services/credit/debts.h"
#include "services/ledger/parties.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "storage/repo/debts_loans.h"

namespace ov {
namespace {

using namespace records;

void list_parties(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(include_archived, args->opt_bool("includeArchived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_party_views(OV_TRY(load_parties(c, book_id, include_archived.value_or(false))));
  });
}

void add_party(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_party_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_party_view(OV_TRY(insert_party(c, book_id, input)));
  });
}

void update_party(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(party_id, args->i64("partyId"));
  OV_ARG(input, args->record("input", read_party_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_party_view(OV_TRY(save_party(c, book_id, party_id, input)));
  });
}

void set_party_archived_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(party_id, args->i64("partyId"));
  OV_ARG(archived, args->boolean("archived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_party_view(OV_TRY(set_party_archived(c, book_id, party_id, archived)));
  });
}

void get_party(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(party_id, args->i64("partyId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    PartyDetail detail = OV_TRY(load_party_detail(c, book_id, party_id, today));
    // Newest first, as the debt query gives them: the party page reads its
    // debts as a history, not in the debt list's due-date order.
    std::vector<DebtView> debts;
    for (Debt& row : OV_TRY(query_debts(c, book_id, party_id)))
      debts.push_back(OV_TRY(debt_item_from_row(std::move(row), today)));
    return write_party_detail(detail, debts);
  });
}

}  // namespace

void register_party_commands(CommandRegistry& r) {
  r.add("list_parties", &list_parties);
  r.add("add_party", &add_party);
  r.add("update_party", &update_party);
  r.add("set_party_archived", &set_party_archived_command);
  r.add("get_party", &get_party);
}

}  // namespace ov
