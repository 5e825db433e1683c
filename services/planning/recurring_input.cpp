// Recurring items entered by the user: the checks of the form and the two
// ways an item is born, each written whole or not at all.
#include "services/planning/recurring_input.h"

#include "core/amount_text.h"
#include "core/entry_kind.h"
#include "core/unicode_text.h"
#include "services/ledger/names.h"
#include "services/ledger/rate_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

// The first `max_chars` characters of the text, never cutting one in two.
std::string first_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < max_chars && pos < text.size(); ++count) next_scalar(text, pos);
  return std::string(text.substr(0, pos));
}

Result<std::uint32_t> checked_every(std::int64_t every) {
  // Checked before narrowing, so that a huge value cannot wrap into range.
  if (every < kMinRecurrenceEvery || every > kMaxRecurrenceEvery) {
    return fail(AppError::validation("invalid_recurrence"));
  }
  return static_cast<std::uint32_t>(every);
}

Result<std::int64_t> insert_item(Connection& connection, std::int64_t book_id, const RecurringInput& input,
                                 const ValidatedRecurring& valid) {
  // The row and its planned volume go together.
  const std::int64_t id = OV_TRY(unit_of_work(
      connection, [&] { return insert_recurring(connection, book_id, input.income, recurring_item_values(input, valid)); }));
  OV_TRY(set_recurring_extras(connection, id, recurring_extras(valid)));
  return id;
}

}  // namespace

Status check_recurring_accounts(Connection& connection, const Book& book, bool income, std::int64_t category_id,
                                std::int64_t account_id) {
  const Account category = OV_TRY(load_account(connection, book.id, category_id));
  const AccountSubtype wanted = income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory;
  if (category.subtype != wanted || category.is_system) return fail(AppError::validation("category_mismatch"));

  const Account account = OV_TRY(load_account(connection, book.id, account_id));
  const bool kind_ok = account.subtype == AccountSubtype::Cash || account.subtype == AccountSubtype::Bank ||
                       (!income && account.subtype == AccountSubtype::CreditCard);
  if (account.is_system || !kind_ok) return fail(AppError::validation("invalid_account_kind"));
  if (account.currency != book.base_currency) return fail(AppError::validation("recurring_needs_base_account"));
  return {};
}

Result<ValidatedRecurring> validate_recurring_input(Connection& connection, const Book& book, bool income,
                                                    const RecurringInput& input) {
  ValidatedRecurring valid;
  valid.name = OV_TRY(checked_name(input.name, kMaxRecurringNameChars));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  valid.amount = OV_TRY(parse_amount(input.amount, digits)).minor;
  if (valid.amount <= 0) return fail(AppError::validation("amount_must_be_positive"));
  valid.unit = OV_TRY(parse_recurrence_unit(input.unit));
  valid.every = OV_TRY(checked_every(input.every));
  OV_TRY(RecurrenceRule::make(valid.unit, valid.every, input.start_date));
  if (input.end_date && *input.end_date < input.start_date) {
    return fail(AppError::validation("invalid_date_range"));
  }
  OV_TRY(check_recurring_accounts(connection, book, income, input.category_id, input.account_id));
  if (input.party_id) OV_TRY(load_party(connection, book.id, *input.party_id));
  if (input.activity_id) OV_TRY(load_activity(connection, book.id, *input.activity_id, ActivityPeriod{}));
  valid.party = input.party_id;
  valid.activity = input.activity_id;
  if (input.vat) {
    valid.vat_rate_micro = OV_TRY(parse_vat_percent(input.vat->rate_percent));
    valid.vat_included = input.vat->included;
    valid.vat_deductible = input.vat->deductible;
  }
  valid.note = non_empty_trimmed(input.note);
  return valid;
}

RecurringItemValues recurring_item_values(const RecurringInput& input, const ValidatedRecurring& valid) {
  RecurringItemValues values;
  values.name = valid.name;
  values.amount = valid.amount;
  values.category_id = input.category_id;
  values.account_id = input.account_id;
  values.unit = std::string(as_str(valid.unit));
  values.every = valid.every;
  values.anchor_date = input.start_date;
  values.active_from = input.start_date;
  values.end_date = input.end_date;
  values.auto_post = input.auto_post;
  values.note = valid.note;
  return values;
}

RecurringExtras recurring_extras(const ValidatedRecurring& valid) {
  return RecurringExtras{.party_id = valid.party,
                         .vat_rate_micro = valid.vat_rate_micro,
                         .vat_included = valid.vat_included,
                         .vat_deductible = valid.vat_deductible,
                         .activity_id = valid.activity};
}

Result<RecurringView> create_recurring_item(Connection& connection, std::int64_t book_id,
                                            const RecurringInput& input, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const ValidatedRecurring valid = OV_TRY(validate_recurring_input(connection, book, input.income, input));
  // The item, its extras and the reply stand or fall together: an item left
  // without its party or VAT after a reported failure would be retried into
  // a duplicate.
  return unit_of_work(connection, [&]() -> Result<RecurringView> {
    const std::int64_t id = OV_TRY(insert_item(connection, book.id, input, valid));
    const RecurringItem item = OV_TRY(load_recurring(connection, book.id, id));
    const RecurringSchedule schedule = OV_TRY(load_occurrence_rows(connection, item));
    return recurring_item_view(connection, book, schedule, today);
  });
}

Status create_recurring_from_transaction(Connection& connection, const Book& book, bool income,
                                         const NewTransaction& transaction, const RepeatInput& repeat,
                                         std::int64_t entry_id) {
  const bool several_installments = transaction.installments && *transaction.installments >= 2;
  if (transaction.deferred || several_installments || non_empty_trimmed(transaction.rate)) {
    return fail(AppError::validation("repeat_not_supported"));
  }

  RecurringInput input;
  if (const std::optional<std::string> description = non_empty_trimmed(transaction.description)) {
    input.name = first_chars(*description, kMaxRecurringNameChars);
  } else {
    input.name = OV_TRY(load_account(connection, book.id, transaction.category_id)).name;
  }
  input.income = income;
  input.amount = transaction.amount;
  input.category_id = transaction.category_id;
  input.account_id = transaction.account_id;
  input.party_id = transaction.party_id;
  input.activity_id = transaction.activity_id;
  input.vat = transaction.vat;
  input.unit = repeat.unit;
  input.every = repeat.every;
  input.end_date = repeat.end_date;
  input.auto_post = repeat.auto_post;
  input.start_date = transaction.date;

  const ValidatedRecurring valid = OV_TRY(validate_recurring_input(connection, book, income, input));
  const std::int64_t id = OV_TRY(insert_item(connection, book.id, input, valid));
  // The transaction is the item's first occurrence, never to be posted again.
  return record_occurrence(connection, book.id, id, transaction.date, entry_id);
}

}  // namespace ov
