// Recurring items as the user enters them: the form's check, creating an
// item from the recurring-items screen, and the repeat option of an income
// or expense transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "core/money.h"
#include "core/recurrence.h"
#include "services/ledger/records.h"
#include "services/planning/recurring_views.h"
#include "storage/repo/budgets_recurring.h"

namespace ov {

class Connection;
struct Book;

inline constexpr std::size_t kMaxRecurringNameChars = 60;

struct RecurringInput {
  bool income = false;
  std::string name;
  std::string amount;  // as typed, in the book's base currency
  std::int64_t category_id = 0;
  std::int64_t account_id = 0;
  std::string unit;
  std::int64_t every = 0;
  Date start_date;
  std::optional<Date> end_date;
  bool auto_post = false;
  std::optional<std::string> note;
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> activity_id;
  std::optional<VatInput> vat;
};

// The values an item is stored with once its input has passed every check.
struct ValidatedRecurring {
  std::string name;  // trimmed
  std::optional<std::string> note;
  Amount amount = 0;
  RecurrenceUnit unit = RecurrenceUnit::Month;
  std::uint32_t every = 1;
  std::optional<std::int64_t> party;
  std::optional<std::int64_t> activity;
  std::optional<Micro> vat_rate_micro;
  bool vat_included = true;  // both true without VAT
  bool vat_deductible = true;

  bool operator==(const ValidatedRecurring&) const = default;
};

// Every check of the form, in a fixed order; nothing is written.
Result<ValidatedRecurring> validate_recurring_input(Connection& connection, const Book& book, bool income,
                                                    const RecurringInput& input);

// The category must be a non-system category of the item's direction, the
// account a non-system cash or bank account (or a card for an expense) in
// the book's base currency. Archived ones pass: their dates show blocked.
Status check_recurring_accounts(Connection& connection, const Book& book, bool income, std::int64_t category_id,
                                std::int64_t account_id);

// The stored columns of a checked input: anchored and active from its start.
RecurringItemValues recurring_item_values(const RecurringInput& input, const ValidatedRecurring& valid);
RecurringExtras recurring_extras(const ValidatedRecurring& valid);

// Checks, stores and reads back a new ACTIVE item in one unit of work.
Result<RecurringView> create_recurring_item(Connection& connection, std::int64_t book_id,
                                            const RecurringInput& input, Date today);

// Makes the recurring item of a transaction's repeat option, its first date
// already done by the entry just posted. Runs inside the transaction's unit
// of work, so that a refusal here takes the transaction back with it.
Status create_recurring_from_transaction(Connection& connection, const Book& book, bool income,
                                         const NewTransaction& transaction, const RepeatInput& repeat,
                                         std::int64_t entry_id);

}  // namespace ov
