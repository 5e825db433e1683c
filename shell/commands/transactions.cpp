// Income and expense commands: list, add, get, update, refund, undo, restore
// and the debt form's add_debt.
#include "shell/commands/registry_parts.h"

#include "core/amount_text.h"
#include "core/unicode_text.h"
#include "services/ledger/posting.h"
#include "services/ledger/transactions.h"
#include "shell/dispatch/frame.h"
#include "shell/records/ledger_inputs.h"
#include "shell/records/ledger_replies.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

using namespace records;

constexpr std::int64_t kPageSize = 100;

void list_transactions(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(income, args->boolean("income"));
  OV_ARG(filter, args->opt_record("filter", read_transaction_filter));
  OV_ARG(offset, args->opt_i64("offset"));
  TransactionFilter f = filter.value_or(TransactionFilter{});
  if (f.text) {
    std::string trimmed(trim_white_space(*f.text));
    f.text = trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
  }
  std::int64_t from = offset && *offset > 0 ? *offset : 0;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    auto rows = OV_TRY(query_transactions(c, book_id, income, f, kPageSize, from));
    auto totals = OV_TRY(count_transactions(c, book_id, income, f));
    return write_transaction_page(rows, totals);
  });
}

void add_transaction(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(income, args->boolean("income"));
  OV_ARG(input, args->record("input", read_new_transaction));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(post_transaction(c, book_id, income, input)));
  });
}

void get_transaction(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_transaction_detail(OV_TRY(load_transaction(c, book_id, entry_id)));
  });
}

void update_transaction(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  OV_ARG(input, args->record("input", read_new_transaction));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(revise_transaction(c, book_id, entry_id, input));
    return std::string("null");
  });
}

void refund_transaction(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  OV_ARG(input, args->record("input", read_new_refund));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(create_refund(c, book_id, entry_id, input)));
  });
}

template <Status (*Op)(Connection&, std::int64_t, std::int64_t)>
void entry_status_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(Op(c, book_id, entry_id));
    return std::string("null");
  });
}

void add_debt(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_new_debt));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(create_debt(c, book_id, input)));
  });
}

}  // namespace

void register_transaction_commands(CommandRegistry& r) {
  r.add("list_transactions", &list_transactions);
  r.add("add_transaction", &add_transaction);
  r.add("get_transaction", &get_transaction);
  r.add("update_transaction", &update_transaction);
  r.add("refund_transaction", &refund_transaction);
  r.add("undo_transaction", &entry_status_command<&undo_entry>);
  r.add("restore_transaction", &entry_status_command<&restore_entry>);
  r.add("add_debt", &add_debt);
}

}  // namespace ov
