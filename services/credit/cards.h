// Credit cards: their limit and statement days with the remembered earlier
// days, and the statements and overview computed from the posted lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/card_cycle.h"
#include "core/date.h"
#include "core/error.h"
#include "services/ledger/accounts.h"
#include "storage/repo/accounts.h"
#include "storage/repo/cards_parties.h"

namespace ov {

class Connection;
struct Book;

// --- settings and cycles -------------------------------------------------------

// The book's card account; invalid_account_kind for any other account and
// for a system account.
Result<Account> load_card_account(Connection& connection, std::int64_t book_id, std::int64_t account_id);

// Replaces the card's limit and days with the form's (an empty field clears
// its setting). When an existing card's days change after one of its
// statements may have closed, the days in force until today are kept as a
// cycle. Runs inside the caller's unit of work.
Status save_card_settings(Connection& connection, const Book& book, std::int64_t account_id, const CardInput& input,
                          bool editing, Date today);

// The card's stored settings; a card without a row has none of them.
Result<CardSettings> card_settings_of(Connection& connection, std::int64_t account_id);

// The remembered cycles, earliest first, then the current days; nothing when
// the card has no statement day.
Result<std::optional<std::vector<CardCycle>>> load_card_cycles(Connection& connection, std::int64_t account_id,
                                                               const CardSettings& settings);

// --- statements --------------------------------------------------------------

// One posted line of the card account.
using CardStatementLine = CardMovement;

// A negative line: a purchase, billed in `installment_count` equal parts.
struct CardCharge {
  std::int64_t entry_id = 0;
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> category_name;
  Amount amount = 0;  // as posted, negative
  std::uint32_t installment_count = 1;
  InstallmentPurchase purchase;  // the positive amount to bill
};

// A line of 0 or more: a payment or refund to the card.
struct CardPayment {
  Date date;
  Amount amount = 0;

  bool operator==(const CardPayment&) const = default;
};

struct CardMovements {
  std::vector<CardCharge> charges;
  std::vector<CardPayment> payments;
};

// amount_overflow only for a charge of the most negative amount.
Result<CardMovements> split_card_movements(std::vector<CardStatementLine> lines);

// The instalment parts of every charge billed on or before the date.
Result<Amount> card_billed_installments(std::span<const CardCharge> charges, std::span<const CardCycle> cycles,
                                        Date date);

// What is billed up to the closing less what was paid up to it.
Result<Amount> card_statement_balance(const CardMovements& movements, std::span<const CardCycle> cycles,
                                      Date closing);

struct CardStatement {
  Date closing;
  Amount balance = 0;    // the statement debt at the closing
  Amount paid = 0;       // later payments counted against it
  Amount remaining = 0;  // still to pay, never negative
  std::optional<Date> due;
  bool overdue = false;

  bool operator==(const CardStatement&) const = default;
};

Result<CardStatement> card_statement_for(const CardMovements& movements, std::span<const CardCycle> cycles,
                                         Date closing, Date today);

// A purchase in instalments as the card screen lists it.
struct CardPurchase {
  std::int64_t entry_id = 0;
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> category;
  Amount total = 0;
  std::uint32_t count = 0;
  Amount monthly = 0;  // the first part
  std::optional<std::uint32_t> remaining_count;  // none without statement days
  std::optional<Amount> remaining_amount;

  bool operator==(const CardPurchase&) const = default;
};

struct CardOverview {
  std::int64_t account_id = 0;
  std::string name;
  std::string currency;
  Amount debt = 0;  // over every posted line, whatever its date
  std::optional<Amount> limit;
  std::optional<Amount> available;
  std::optional<std::uint8_t> statement_day;
  std::optional<std::uint8_t> due_day;
  std::optional<CardStatement> last_statement;
  std::optional<Date> next_closing;
  std::string pay_text;  // empty when nothing is to be paid
  Amount next_so_far = 0;
  std::vector<CardPurchase> purchases;  // newest first
  std::vector<CardStatement> history;   // at most 5 earlier closings, newest first

  bool operator==(const CardOverview&) const = default;
};

inline constexpr std::size_t kCardHistoryStatements = 5;

// Reads only.
Result<CardOverview> compute_card_overview(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                           Date today);

// The earliest date of any charge or payment.
std::optional<Date> earliest_card_movement(const CardMovements& movements);

struct CardLimit {
  std::optional<Amount> limit;
  std::optional<Amount> available;  // limit - debt

  bool operator==(const CardLimit&) const = default;
};

Result<CardLimit> card_limit_and_available(Connection& connection, std::int64_t account_id, Amount debt);

}  // namespace ov
