// Card statements computed from the card's posted lines, instalment counts
// and cycles: what each closing billed, what was paid, and the card overview.
#include <algorithm>
#include <utility>

#include "core/money.h"
#include "services/credit/cards.h"
#include "services/credit/checked_math.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"

namespace ov {
namespace {

using credit::add_checked;
using credit::sub_checked;

template <class Keep>
Result<Amount> payments_sum(const CardMovements& movements, Keep&& keep) {
  Amount sum = 0;
  for (const CardPayment& payment : movements.payments)
    if (keep(payment.date)) sum = OV_TRY(add_checked(sum, payment.amount));
  return sum;
}

// A closed statement of the history: its closing and balance only.
Result<CardStatement> past_statement(const CardMovements& movements, std::span<const CardCycle> cycles, Date closing) {
  CardStatement statement;
  statement.closing = closing;
  statement.balance = OV_TRY(card_statement_balance(movements, cycles, closing));
  return statement;
}

}  // namespace

Result<CardMovements> split_card_movements(std::vector<CardStatementLine> lines) {
  CardMovements out;
  for (CardStatementLine& line : lines) {
    if (line.amount >= 0) {
      out.payments.push_back(CardPayment{.date = line.date, .amount = line.amount});
      continue;
    }
    CardCharge charge;
    charge.entry_id = line.entry_id;
    charge.date = line.date;
    charge.description = std::move(line.description);
    charge.category_name = std::move(line.category_name);
    charge.amount = line.amount;
    charge.installment_count = line.installment_count;
    charge.purchase = InstallmentPurchase{.date = line.date,
                                          .amount = OV_TRY(repo_detail::checked_negate(line.amount)),
                                          .count = line.installment_count};
    out.charges.push_back(std::move(charge));
  }
  return out;
}

Result<Amount> card_billed_installments(std::span<const CardCharge> charges, std::span<const CardCycle> cycles,
                                        Date date) {
  Amount sum = 0;
  for (const CardCharge& charge : charges)
    sum = OV_TRY(add_checked(sum, OV_TRY(installments_due_by(cycles, charge.purchase, date))));
  return sum;
}

Result<Amount> card_statement_balance(const CardMovements& movements, std::span<const CardCycle> cycles,
                                      Date closing) {
  const Amount billed = OV_TRY(card_billed_installments(movements.charges, cycles, closing));
  const Amount paid = OV_TRY(payments_sum(movements, [&](Date d) { return d <= closing; }));
  return sub_checked(billed, paid);
}

Result<CardStatement> card_statement_for(const CardMovements& movements, std::span<const CardCycle> cycles,
                                         Date closing, Date today) {
  CardStatement statement;
  statement.closing = closing;
  statement.balance = OV_TRY(card_statement_balance(movements, cycles, closing));
  // A payment made even after the next closing still settles this one.
  const Amount after = OV_TRY(payments_sum(movements, [&](Date d) { return d > closing; }));
  statement.due = OV_TRY(due_date_after(cycles, closing));
  statement.paid = std::min(after, std::max(statement.balance, Amount{0}));
  const Amount left = OV_TRY(sub_checked(statement.balance, after));
  statement.remaining = std::max(left, Amount{0});
  statement.overdue = left > 0 && statement.due.has_value() && *statement.due < today;
  return statement;
}

std::optional<Date> earliest_card_movement(const CardMovements& movements) {
  std::optional<Date> earliest;
  const auto take = [&](Date d) {
    if (!earliest || d < *earliest) earliest = d;
  };
  for (const CardCharge& charge : movements.charges) take(charge.date);
  for (const CardPayment& payment : movements.payments) take(payment.date);
  return earliest;
}

Result<CardLimit> card_limit_and_available(Connection& connection, std::int64_t account_id, Amount debt) {
  const CardSettings settings = OV_TRY(card_settings_of(connection, account_id));
  CardLimit out;
  out.limit = settings.credit_limit;
  if (out.limit) out.available = OV_TRY(sub_checked(*out.limit, debt));
  return out;
}

Result<CardOverview> compute_card_overview(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                           Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Account account = OV_TRY(load_card_account(connection, book_id, account_id));
  const CardSettings settings = OV_TRY(card_settings_of(connection, account_id));

  CardOverview view;
  view.debt = OV_TRY(repo_detail::checked_negate(OV_TRY(account_balance_at(connection, book_id, account_id)).amount));
  const CardMovements movements =
      OV_TRY(split_card_movements(OV_TRY(list_card_statement_lines(connection, book_id, account_id))));
  const std::optional<std::vector<CardCycle>> cycles = OV_TRY(load_card_cycles(connection, account_id, settings));

  std::optional<Date> last_closing;
  if (cycles) {
    last_closing = OV_TRY(statement_date_on_or_before(*cycles, today));
    const std::optional<Date> earliest = earliest_card_movement(movements);
    if (earliest && *last_closing >= *earliest) {
      view.last_statement = OV_TRY(card_statement_for(movements, *cycles, *last_closing, today));
      Date closing = OV_TRY(statement_date_before(*cycles, *last_closing));
      while (closing >= *earliest) {
        view.history.push_back(OV_TRY(past_statement(movements, *cycles, closing)));
        if (view.history.size() == kCardHistoryStatements) break;
        closing = OV_TRY(statement_date_before(*cycles, closing));
      }
    }
    view.next_closing = OV_TRY(next_statement_date_after(*cycles, *last_closing));
    view.next_so_far = OV_TRY(sub_checked(OV_TRY(card_billed_installments(movements.charges, *cycles, *view.next_closing)),
                                          OV_TRY(card_billed_installments(movements.charges, *cycles, *last_closing))));
  }

  for (const CardCharge& charge : movements.charges) {
    if (charge.installment_count < 2) continue;
    CardPurchase purchase;
    if (cycles) {
      const InstallmentsLeft left = OV_TRY(installments_after(*cycles, charge.purchase, *last_closing));
      if (left.count == 0) continue;
      purchase.remaining_count = left.count;
      purchase.remaining_amount = left.amount;
    }
    purchase.entry_id = charge.entry_id;
    purchase.date = charge.date;
    purchase.description = charge.description;
    purchase.category = charge.category_name;
    purchase.total = charge.purchase.amount;
    purchase.count = charge.installment_count;
    purchase.monthly = OV_TRY(split_by_weights(charge.purchase.amount, charge.installment_count)).front();
    view.purchases.push_back(std::move(purchase));
  }
  std::reverse(view.purchases.begin(), view.purchases.end());

  const CardLimit limit = OV_TRY(card_limit_and_available(connection, account_id, view.debt));
  view.limit = limit.limit;
  view.available = limit.available;

  const Amount to_pay = view.last_statement ? view.last_statement->remaining : view.debt;
  if (to_pay >= 1) view.pay_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, to_pay));

  view.account_id = account.id;
  view.name = account.name;
  view.currency = account.currency;
  view.statement_day = settings.statement_day;
  view.due_day = settings.due_day;
  return view;
}

}  // namespace ov
