// Money account commands: list, add, detail, update and archive a book's
// cash, bank and card accounts, and the fiat currencies to choose from.
#include "shell/commands/registry_parts.h"

#include "services/ledger/accounts.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "storage/repo/accounts.h"

namespace ov {
namespace {

using namespace records;

void list_accounts(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(include_archived, args->opt_bool("includeArchived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_account_views(OV_TRY(load_accounts(c, book_id, include_archived.value_or(false))));
  });
}

void add_account(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_account));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_account_view(OV_TRY(create_account(c, book_id, input, today)));
  });
}

void get_account(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(account_id, args->i64("accountId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_account_detail(OV_TRY(load_account_detail(c, book_id, account_id)));
  });
}

void update_account_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(account_id, args->i64("accountId"));
  OV_ARG(input, args->record("input", read_account_update));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_account_view(OV_TRY(update_account(c, book_id, account_id, input, today)));
  });
}

void set_account_archived_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(account_id, args->i64("accountId"));
  OV_ARG(archived, args->boolean("archived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_account_view(OV_TRY(set_account_archived(c, book_id, account_id, archived)));
  });
}

void list_currencies(CommandCall& call) {
  if (!command_args(call)) return;
  run_with_database(call, [](Connection& c) -> Result<std::string> {
    return write_currency_options(OV_TRY(list_fiat_currencies(c)));
  });
}

}  // namespace

void register_account_commands(CommandRegistry& r) {
  r.add("list_accounts", &list_accounts);
  r.add("add_account", &add_account);
  r.add("get_account", &get_account);
  r.add("update_account", &update_account_command);
  r.add("set_account_archived", &set_account_archived_command);
  r.add("list_currencies", &list_currencies);
}

}  // namespace ov
