// Transfer drafts chosen by the currency pair: plain transfers with a fee,
// card payments, purchases and sales of foreign money at their running cost.
#include "services/ledger/transfers.h"

#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "core/money.h"
#include "core/unicode_text.h"
#include "services/ledger/foreign_cost.h"
#include "services/ledger/links.h"
#include "storage/repo/reports.h"
#include "services/ledger/rate_text.h"
#include "services/ledger/refs.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"

namespace ov {
namespace {

bool is_money(AccountSubtype s) {
  return s == AccountSubtype::Cash || s == AccountSubtype::Bank || s == AccountSubtype::CreditCard;
}

bool is_transfer_kind(EntryKind kind) {
  return kind == EntryKind::Transfer || kind == EntryKind::CardPayment || kind == EntryKind::Exchange;
}

bool given(const std::optional<std::string>& text) { return text && !trim_white_space(*text).empty(); }

OptionalText description_of(const NewTransfer& input) {
  if (!input.description) return std::nullopt;
  return std::string_view(*input.description);
}

Result<EntryDraft> build_transfer_draft(Connection& connection, const Book& book, const NewTransfer& input,
                                        std::optional<std::int64_t> excluded) {
  const Account from = OV_TRY(load_account(connection, book.id, input.from_id));
  const Account to = OV_TRY(load_account(connection, book.id, input.to_id));
  const bool from_ok = !from.is_system && (from.subtype == AccountSubtype::Cash || from.subtype == AccountSubtype::Bank);
  if (!from_ok || to.is_system || !is_money(to.subtype)) return fail(AppError::validation("invalid_account_kind"));
  if (from.id == to.id) return fail(AppError::validation("transfer_same_account"));
  const Amount amount = OV_TRY(parse_positive_amount(connection, from.currency, input.amount));

  const AccountRef from_ref = account_ref(from);
  const AccountRef to_ref = account_ref(to);
  const bool from_base = from.currency == book.base_currency;
  const bool to_base = to.currency == book.base_currency;
  const bool fee_given = given(input.fee);
  const AppError fee_refused = AppError::validation("transfer_fee_not_supported");
  const OptionalText description = description_of(input);

  if (to.subtype == AccountSubtype::CreditCard) {
    if (!from_base) return fail(AppError::validation("card_payment_needs_base_account"));
    if (fee_given) return fail(fee_refused);
    return two_line_draft(EntryKind::CardPayment, input.date, to_ref, from_ref, amount, std::nullopt, description);
  }
  if (from_base && to_base) {
    std::optional<AccountRef> fee_account;
    Amount fee = 0;
    if (fee_given) {
      fee = OV_TRY(parse_positive_amount(connection, book.base_currency, *input.fee));
      fee_account = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::TransferFee));
    }
    return transfer_draft(input.date, from_ref, to_ref, amount, fee_account, fee, description);
  }
  if (from.currency == to.currency) {
    if (fee_given) return fail(fee_refused);
    const HoldingSale sale = OV_TRY(foreign_sale(connection, book.id, from_ref, amount, 0, excluded));
    const MinorDigits digits = OV_TRY(currency_minor_digits(connection, from.currency));
    const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
    const Micro rate = OV_TRY(rate_from_amounts(sale.cost_of_sold, amount, digits, base_digits));
    return foreign_transfer_draft(input.date, from_ref, to_ref, amount, sale.cost_of_sold, rate, description);
  }
  if (!from_base && !to_base) return fail(AppError::validation("transfer_between_currencies_unsupported"));
  if (fee_given) return fail(fee_refused);
  if (!given(input.received_amount)) return fail(AppError::validation("received_amount_required"));
  const Amount received = OV_TRY(parse_positive_amount(connection, to.currency, *input.received_amount));
  const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  if (from_base) {
    const MinorDigits digits = OV_TRY(currency_minor_digits(connection, to.currency));
    const Micro rate = OV_TRY(rate_from_amounts(amount, received, digits, base_digits));
    return holding_purchase_draft(input.date, to_ref, from_ref, received, amount, rate, description);
  }
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, from.currency));
  const Micro rate = OV_TRY(rate_from_amounts(received, amount, digits, base_digits));
  const HoldingSale sale = OV_TRY(foreign_sale(connection, book.id, from_ref, amount, received, excluded));
  const AccountRef gain = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::RealizedGain));
  const AccountRef loss = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::RealizedLoss));
  return holding_sale_draft(input.date, from_ref, to_ref, amount, received, rate, sale.cost_of_sold, sale.gain, gain,
                            loss, description);
}

Result<Amount> own_currency_size(const Line& line) {
  return ledger_links::abs(line.foreign_amount ? *line.foreign_amount : line.amount);
}

// A purchase or sale of gold, silver or a unit is an exchange with a holding
// line: a trade of the holdings screen, not a move between money accounts.
bool is_holding_trade(const EntryDraft& entry) {
  return entry.kind == EntryKind::Exchange && std::ranges::any_of(entry.lines, [](const Line& line) {
           return line.account.subtype == AccountSubtype::Holding;
         });
}

Result<TransferView> transfer_view(Connection& connection, const Book& book, const StoredEntry& entry) {
  if (!is_transfer_kind(entry.kind) || is_holding_trade(entry)) return fail(AppError::business_rule("entry_not_found"));
  const Line* receiving = nullptr;
  const Line* sending = nullptr;
  Amount fee = 0;
  for (const Line& line : entry.lines) {
    if (is_money(line.account.subtype)) {
      if (line.amount >= 1 && !receiving) receiving = &line;
      if (line.amount < 0 && !sending) sending = &line;
    }
    if (line.account.subtype == AccountSubtype::TransferFee) fee = line.amount;
  }
  if (!receiving || !sending) return fail(AppError::integrity("transfer_lines_incomplete"));
  const Account from = OV_TRY(load_account(connection, book.id, sending->account.id));
  const Account to = OV_TRY(load_account(connection, book.id, receiving->account.id));

  TransferView view;
  view.id = entry.id;
  view.date = entry.date;
  view.kind = entry.kind;
  view.description = entry.description;
  view.from_id = from.id;
  view.from_name = from.name;
  view.to_id = to.id;
  view.to_name = to.name;
  view.amount = OV_TRY(own_currency_size(*sending));
  view.currency = from.currency;
  view.received = OV_TRY(own_currency_size(*receiving));
  view.received_currency = to.currency;
  view.fee = fee;
  if (from.currency != to.currency) {
    if (sending->rate_micro) view.rate_text = micro_text(*sending->rate_micro);
    else if (receiving->rate_micro) view.rate_text = micro_text(*receiving->rate_micro);
  }
  view.amount_text = OV_TRY(format_amount_for_currency(connection, from.currency, view.amount));
  if (from.currency != to.currency)
    view.received_text = OV_TRY(format_amount_for_currency(connection, to.currency, view.received));
  if (fee != 0) view.fee_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, fee));
  return view;
}

}  // namespace

Result<std::vector<TransferView>> load_transfers(Connection& connection, std::int64_t book_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  Statement statement = OV_TRY(connection.prepare(
      "SELECT e.id FROM entries e WHERE e.book_id = ?1 AND e.status = 'POSTED'\n"
      "AND e.kind IN ('TRANSFER', 'CARD_PAYMENT', 'EXCHANGE')\n"
      "AND NOT (e.kind = 'EXCHANGE' AND EXISTS (SELECT 1 FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
      "WHERE l.entry_id = e.id AND a.subtype = 'HOLDING'))\n"
      "ORDER BY e.date DESC, e.id DESC LIMIT ?2"));
  statement.bind_int64(1, book_id).bind_int64(2, 100);
  std::vector<std::int64_t> ids;
  while (OV_TRY(statement.step())) ids.push_back(OV_TRY(statement.column_int64(0)));
  std::vector<TransferView> out;
  out.reserve(ids.size());
  for (std::int64_t id : ids) out.push_back(OV_TRY(transfer_view(connection, book, OV_TRY(load_entry(connection, book_id, id)))));
  return out;
}

Result<TransferView> load_transfer(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
  return transfer_view(connection, book, entry);
}

Result<PostingResult> create_transfer(Connection& connection, std::int64_t book_id, const NewTransfer& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    const EntryDraft draft = OV_TRY(build_transfer_draft(connection, book, input, std::nullopt));
    std::optional<std::string_view> key;
    if (input.idempotency_key) key = *input.idempotency_key;
    return post_entry(connection, book_id, draft, key);
  });
}

Status revise_transfer(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                       const NewTransfer& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Status {
    // A holdings trade is changed on the holdings screen only; an exchange
    // input here would replace its holding line.
    if (is_holding_trade(OV_TRY(load_entry(connection, book_id, entry_id))))
      return fail(AppError::business_rule("entry_kind_is_fixed"));
    const EntryDraft draft = OV_TRY(build_transfer_draft(connection, book, input, entry_id));
    OV_TRY(revise_entry(connection, book_id, entry_id, draft, std::nullopt));
    std::vector<AccountRef> accounts;
    for (const Line& line : draft.lines) accounts.push_back(line.account);
    return check_foreign_balances(connection, book, accounts);
  });
}

}  // namespace ov
