// Average-cost reduction of foreign-currency accounts for the drafts that
// move money through them.
#include "services/ledger/foreign_cost.h"

#include <algorithm>
#include <utility>

#include "core/entry_builders.h"
#include "services/ledger/links.h"
#include "services/ledger/refs.h"
#include "storage/repo/books.h"
#include "storage/repo/reports.h"

namespace ov {

Result<HoldingSale> foreign_sale(Connection& connection, std::int64_t book_id, const AccountRef& account,
                                 Amount amount, Amount proceeds, std::optional<std::int64_t> excluded) {
  const AccountSums sums = OV_TRY(account_balance_excluding(connection, book_id, account.id, excluded));
  if (amount > sums.foreign_amount) return fail(AppError::business_rule("insufficient_quantity"));
  return split_holding_sale(sums.foreign_amount, sums.amount, amount, proceeds);
}

Result<EntryDraft> with_foreign_cost(Connection& connection, const Book& book, EntryDraft draft,
                                     const AccountRef& account, Amount amount, Micro rate_micro,
                                     std::optional<std::int64_t> excluded) {
  const auto line = std::ranges::find_if(draft.lines, [&](const Line& l) { return l.account.id == account.id; });
  if (line == draft.lines.end() || line->amount >= 1)
    return attach_holding_cost(std::move(draft), account.id, amount, rate_micro, std::nullopt, account, account);
  const Amount day_value = OV_TRY(ledger_links::abs(line->amount));
  const HoldingSale sale = OV_TRY(foreign_sale(connection, book.id, account, amount, day_value, excluded));
  const AccountRef gain = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::RealizedGain));
  const AccountRef loss = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::RealizedLoss));
  return attach_holding_cost(std::move(draft), account.id, amount, rate_micro, sale, gain, loss);
}

}  // namespace ov
