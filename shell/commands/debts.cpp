// Debt and receivable commands: the list with its totals, one debt with its
// settlements and write-offs, correcting a debt, settling it and writing off
// what a receivable still lacks.
#include "shell/commands/registry_parts.h"

#include <algorithm>

#include "core/amount_text.h"
#include "services/credit/debts.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "shell/records/credit_records.h"
#include "shell/records/ledger_replies.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/debts_loans.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using namespace records;

std::string write_debt_list(const DebtList& list) {
  json::Writer w;
  w.begin_object()
      .key("currency").string(list.currency)
      .key("receivableTotal").money(list.receivable_total)
      .key("receivableRemaining").money(list.receivable_remaining)
      .key("payableTotal").money(list.payable_total)
      .key("payableRemaining").money(list.payable_remaining)
      .key("debts").begin_array();
  for (const DebtView& d : list.debts) write_debt_view(w, d);
  w.end_array().end_object();
  return w.take();
}

void list_debts(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_debt_list(OV_TRY(load_debt_list(c, book_id, today)));
  });
}

Result<std::string> debt_detail(Connection& c, std::int64_t book_id, std::int64_t debt_id, Date today) {
  const Book book = OV_TRY(load_book(c, book_id));
  Debt row = OV_TRY(load_debt(c, book_id, debt_id));
  const StoredEntry entry = OV_TRY(load_entry(c, book_id, debt_id));
  std::optional<std::int64_t> account_id;
  for (const Line& line : entry.lines) {
    if (line.account.subtype == AccountSubtype::Cash || line.account.subtype == AccountSubtype::Bank) {
      account_id = line.account.id;
      break;
    }
  }
  const DebtView view = OV_TRY(debt_item_from_row(std::move(row), today));
  const MinorDigits digits = OV_TRY(currency_minor_digits(c, book.base_currency));
  // Sales and purchases on credit are corrected in the transaction form.
  const bool editable = view.origin != "PURCHASE" && view.origin != "SALE";
  const auto payments = OV_TRY(list_debt_settlements(c, book_id, debt_id));
  const auto write_offs = OV_TRY(list_debt_write_offs(c, book_id, debt_id));

  json::Writer w;
  w.begin_object().key("debt");
  write_debt_view(w, view);
  w.key("amountText").string(format_amount(view.amount, digits))
      .key("remainingText").string(format_amount(std::max<Amount>(view.remaining, 0), digits))
      .key("accountId").optional_integer(account_id)
      .key("editable").boolean(editable)
      .key("payments").begin_array();
  for (const DebtSettlement& p : payments) {
    w.begin_object().key("id").integer(p.id).key("date");
    write_date(w, p.date);
    w.key("amount").money(p.amount).key("account").string(p.account_name).end_object();
  }
  w.end_array().key("writeOffs").begin_array();
  for (const DebtWriteOff& o : write_offs) {
    w.begin_object().key("id").integer(o.id).key("date");
    write_date(w, o.date);
    w.key("amount").money(o.amount).end_object();
  }
  w.end_array().end_object();
  return w.take();
}

void get_debt(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(debt_id, args->i64("debtId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) { return debt_detail(c, book_id, debt_id, today); });
}

void update_debt(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(debt_id, args->i64("debtId"));
  OV_ARG(input, args->record("input", read_debt_update));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(edit_debt(c, book_id, debt_id, input));
    return std::string("null");
  });
}

void settle_debt(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(debt_id, args->i64("debtId"));
  OV_ARG(input, args->record("input", read_new_settlement));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(post_debt_settlement(c, book_id, debt_id, input)));
  });
}

void write_off_debt(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(debt_id, args->i64("debtId"));
  OV_ARG(input, args->record("input", read_write_off_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_posting_result(OV_TRY(post_debt_write_off(c, book_id, debt_id, input)));
  });
}

}  // namespace

void register_debt_commands(CommandRegistry& r) {
  r.add("list_debts", &list_debts);
  r.add("get_debt", &get_debt);
  r.add("update_debt", &update_debt);
  r.add("settle_debt", &settle_debt);
  r.add("write_off_debt", &write_off_debt);
}

}  // namespace ov
