// The calendar's card payments: the unpaid rest of the last closed statement
// and estimates of the statements still to close, with payments made beyond
// what was billed used up against the coming ones first.
#include <algorithm>

#include "core/card_cycle.h"
#include "services/credit/cards.h"
#include "services/planning/calendar_sources.h"
#include "services/planning/checked_sums.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"

namespace ov::calendar_detail {
namespace {

using planning::minus;
using planning::plus;

// Enough for ten years of monthly statements and one more.
constexpr int kMaxComingStatements = 121;

}  // namespace

Result<std::vector<CardDue>> card_dues(Connection& connection, const Book& book, const Account& card, Date today,
                                       Date until) {
  std::vector<CardDue> dues;
  const Amount debt =
      OV_TRY(repo_detail::checked_negate(OV_TRY(account_balance_at(connection, book.id, card.id)).amount));
  if (debt < 1) return dues;

  const CardSettings settings = OV_TRY(card_settings_of(connection, card.id));
  const std::optional<std::vector<CardCycle>> stored = OV_TRY(load_card_cycles(connection, card.id, settings));
  if (!stored) {
    dues.push_back(CardDue{.date = std::nullopt, .amount = debt, .provisional = false});
    return dues;
  }
  const std::vector<CardCycle>& cycles = *stored;
  const CardMovements movements =
      OV_TRY(split_card_movements(OV_TRY(list_card_statement_lines(connection, book.id, card.id))));
  const Date last_closing = OV_TRY(statement_date_on_or_before(cycles, today));
  const std::optional<Date> earliest = earliest_card_movement(movements);

  Amount last_rest = 0;
  if (earliest && last_closing >= *earliest) {
    const CardStatement statement = OV_TRY(card_statement_for(movements, cycles, last_closing, today));
    if (statement.remaining >= 1) {
      last_rest = statement.remaining;
      const std::optional<Date> due = OV_TRY(due_date_after(cycles, last_closing));
      dues.push_back(CardDue{.date = due, .amount = last_rest, .provisional = false});
    }
  }

  const Amount billed_by_last = OV_TRY(card_billed_installments(movements.charges, cycles, last_closing));
  Amount charged = 0;
  for (const CardCharge& charge : movements.charges) charged = OV_TRY(plus(charged, charge.purchase.amount));
  // What was paid beyond everything billed or still to bill.
  Amount credit = OV_TRY(minus(OV_TRY(plus(OV_TRY(minus(last_rest, debt)), charged)), billed_by_last));

  Date closing = last_closing;
  Amount billed_before = billed_by_last;
  for (int step = 0; step < kMaxComingStatements; ++step) {
    closing = OV_TRY(next_statement_date_after(cycles, closing));
    if (closing > until) break;
    const Amount billed = OV_TRY(card_billed_installments(movements.charges, cycles, closing));
    const Amount fresh = OV_TRY(minus(billed, billed_before));
    const Amount used = credit < 0 ? 0 : std::min(credit, std::max(fresh, Amount{0}));
    const Amount to_pay = OV_TRY(minus(fresh, used));
    if (to_pay >= 1) {
      const std::optional<Date> due = OV_TRY(due_date_after(cycles, closing));
      dues.push_back(CardDue{.date = due, .amount = to_pay, .provisional = true});
    }
    if (billed >= charged) break;
    credit = OV_TRY(minus(credit, used));
    billed_before = billed;
  }
  return dues;
}

}  // namespace ov::calendar_detail
