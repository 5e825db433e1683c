// Transfer commands: money moved between a book's accounts (transfers, card
// payments, exchanges) and between two books.
#include "shell/commands/registry_parts.h"

#include "services/ledger/interbook.h"
#include "services/ledger/transfers.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "shell/records/ledger_replies.h"

namespace ov {
namespace {

using namespace records;

void list_transfers(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_transfer_views(OV_TRY(load_transfers(c, book_id)));
  });
}

void get_transfer(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_transfer_view(OV_TRY(load_transfer(c, book_id, entry_id)));
  });
}

void add_transfer(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_transfer));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(create_transfer(c, book_id, input)));
  });
}

void update_transfer(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  OV_ARG(input, args->record("input", read_new_transfer));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(revise_transfer(c, book_id, entry_id, input));
    return std::string("null");
  });
}

void add_interbook_transfer(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_interbook));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(create_interbook_transfer(c, book_id, input)));
  });
}

void list_interbook_transfers(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_interbook_transfers(OV_TRY(load_interbook_transfers(c, book_id)));
  });
}

}  // namespace

void register_transfer_commands(CommandRegistry& r) {
  r.add("list_transfers", &list_transfers);
  r.add("get_transfer", &get_transfer);
  r.add("add_transfer", &add_transfer);
  r.add("update_transfer", &update_transfer);
  r.add("add_interbook_transfer", &add_interbook_transfer);
  r.add("list_interbook_transfers", &list_interbook_transfers);
}

}  // namespace ov
