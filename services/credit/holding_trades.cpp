// Buying and selling holding units against a cash or bank account, the sale
// at average cost with its realized gain or loss, and taking a trade back.
#include <utility>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "services/credit/debts.h"
#include "services/credit/holdings.h"
#include "services/ledger/accounts.h"
#include "services/ledger/posting.h"
#include "services/ledger/refs.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

constexpr std::string_view kRevertReason = "geri alındı";

// The underlying parse failure is of no use to the user: any unreadable or
// non-positive quantity is the same mistake on the form.
Result<std::int64_t> parse_quantity(const Currency& unit, std::string_view text) {
  const auto parsed = parse_amount(text, unit.minor_digits);
  if (!parsed || parsed->minor < 1) return fail(AppError::validation("invalid_quantity"));
  return parsed->minor;
}

}  // namespace

Result<ValidatedTrade> check_gold_trade(Connection& connection, const Book& book, const GoldTrade& trade) {
  ValidatedTrade out;
  out.unit = OV_TRY(resolve_gold_type(connection, trade.unit));
  out.quantity = OV_TRY(parse_quantity(out.unit, trade.quantity));
  const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  out.total = OV_TRY(parse_amount(trade.total, base_digits)).minor;
  if (out.total < 1) return fail(AppError::validation("amount_must_be_positive"));
  out.account = OV_TRY(require_base_account(connection, book, trade.account_id));
  return out;
}

Result<std::optional<AccountRef>> find_holding_account(Connection& connection, std::int64_t book_id,
                                                       std::string_view unit_code) {
  for (const Account& account : OV_TRY(query_accounts(connection, book_id)))
    if (account.subtype == AccountSubtype::Holding && account.currency == unit_code)
      return std::optional<AccountRef>(account_ref(account));
  return std::optional<AccountRef>();
}

Result<PostingResult> post_gold_purchase(Connection& connection, std::int64_t book_id, const GoldTrade& trade) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const ValidatedTrade checked = OV_TRY(check_gold_trade(connection, book, trade));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    std::optional<AccountRef> holding = OV_TRY(find_holding_account(connection, book_id, checked.unit.code));
    if (!holding) {
      AccountOptions options;
      options.currency = checked.unit.code;
      holding = OV_TRY(register_account(connection, book_id, AccountSubtype::Holding, checked.unit.name, options)).ref;
    }
    const Micro price = OV_TRY(trade_unit_price(connection, book_id, holding->currency, checked.total, checked.quantity));
    const EntryDraft draft = OV_TRY(holding_purchase_draft(trade.date, *holding, checked.account, checked.quantity,
                                                           checked.total, price, std::nullopt));
    return post_entry(connection, book_id, draft, std::nullopt);
  });
}

Result<PostingResult> post_gold_sale(Connection& connection, std::int64_t book_id, const GoldTrade& trade) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const ValidatedTrade checked = OV_TRY(check_gold_trade(connection, book, trade));
  const std::optional<AccountRef> holding = OV_TRY(find_holding_account(connection, book_id, checked.unit.code));
  if (!holding) return fail(AppError::business_rule("insufficient_gold"));
  auto posted = unit_of_work(connection, [&]() -> Result<PostingResult> {
    // Lines dated after the sale count too: the average cost is that of
    // everything the account holds.
    const AccountSums held = OV_TRY(account_balance_at(connection, book_id, holding->id));
    const HoldingSale sale =
        OV_TRY(split_holding_sale(held.foreign_amount, held.amount, checked.quantity, checked.total));
    const Micro price = OV_TRY(trade_unit_price(connection, book_id, holding->currency, checked.total, checked.quantity));
    const AccountRef gain = OV_TRY(load_system_account_ref(connection, book_id, AccountSubtype::RealizedGain));
    const AccountRef loss = OV_TRY(load_system_account_ref(connection, book_id, AccountSubtype::RealizedLoss));
    const EntryDraft draft = OV_TRY(holding_sale_draft(trade.date, *holding, checked.account, checked.quantity,
                                                       checked.total, price, sale.cost_of_sold, sale.gain, gain, loss,
                                                       std::nullopt));
    return post_entry(connection, book_id, draft, std::nullopt);
  });
  if (!posted && posted.error().code == "insufficient_quantity")
    return fail(AppError::business_rule("insufficient_gold"));
  return posted;
}

Status revert_gold_move(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  return unit_of_work(connection, [&]() -> Status {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    const Line* holding_line = nullptr;
    for (const Line& line : entry.lines) {
      if (line.account.subtype == AccountSubtype::Holding) {
        holding_line = &line;
        break;
      }
    }
    if (holding_line == nullptr) return fail(AppError::business_rule("entry_not_found"));
    const std::int64_t holding_id = holding_line->account.id;
    OV_TRY(void_entry(connection, book_id, entry_id, kRevertReason));
    // Only what is left at the end is tested, not the holding's course over
    // time, so an early purchase may go while later sales stay covered.
    const AccountSums left = OV_TRY(account_balance_at(connection, book_id, holding_id));
    if (left.amount < 0 || left.foreign_amount < 0) return fail(AppError::business_rule("gold_history_conflict"));
    return {};
  });
}

}  // namespace ov
