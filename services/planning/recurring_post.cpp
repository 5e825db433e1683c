// Confirming and auto-posting occurrences through the transaction service, so
// that an occurrence's entry is built exactly like a hand-typed one.
#include "services/planning/recurring_post.h"

#include "core/amount_text.h"
#include "services/ledger/rate_text.h"
#include "services/ledger/records.h"
#include "services/ledger/transactions.h"
#include "services/planning/recurring_views.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"

namespace ov {

Result<PostingResult> post_occurrence(Connection& connection, std::int64_t book_id,
                                      const RecurringSchedule& schedule, Date due_date, const std::string& amount,
                                      Date entry_date, std::int64_t account_id,
                                      const std::optional<std::string>& idempotency_key) {
  const RecurringItem& item = schedule.item;
  const RecurringExtras extras = OV_TRY(load_recurring_extras(connection, item.id));

  NewTransaction transaction;
  transaction.amount = amount;
  transaction.category_id = item.category_id;
  transaction.account_id = account_id;
  transaction.date = entry_date;
  transaction.description = item.name;
  transaction.idempotency_key = idempotency_key;
  if (extras.vat_rate_micro) {
    transaction.vat = VatInput{.rate_percent = OV_TRY(rate_percent_text(*extras.vat_rate_micro)),
                               .included = extras.vat_included,
                               .deductible = extras.vat_deductible};
  }
  transaction.party_id = extras.party_id;
  transaction.activity_id = extras.activity_id;

  const PostingResult posted = OV_TRY(post_transaction(connection, book_id, item.income, transaction));
  if (!posted.duplicate) OV_TRY(record_occurrence(connection, book_id, item.id, due_date, posted.entry_id));
  return posted;
}

Result<PostingResult> confirm_recurring_occurrence(Connection& connection, std::int64_t book_id,
                                                   std::int64_t item_id, const ConfirmInput& input) {
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (input.idempotency_key) {
      const std::optional<std::int64_t> earlier =
          OV_TRY(find_entry_by_idempotency_key(connection, book_id, *input.idempotency_key));
      if (earlier) return PostingResult{.entry_id = *earlier, .duplicate = true};
    }
    const RecurringItem item = OV_TRY(load_recurring(connection, book_id, item_id));
    const RecurringSchedule schedule = OV_TRY(load_occurrence_rows(connection, item));
    OV_TRY(pending_occurrence(schedule, input.due_date));
    return post_occurrence(connection, book_id, schedule, input.due_date, input.amount, input.date,
                           input.account_id, input.idempotency_key);
  });
}

Result<RecurringRunResult> post_due_occurrences(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::vector<RecurringItem> items = OV_TRY(query_recurring_items(connection, book_id));
  RecurringRunResult result;
  for (const RecurringItem& item : items) {
    if (item.status != "ACTIVE" || !item.auto_post) continue;
    const RecurringSchedule schedule = OV_TRY(load_occurrence_rows(connection, item));
    const std::vector<Date> due = OV_TRY(expand_occurrence_dates(schedule, item.active_from, today));
    for (const Date date : due) {
      const Amount amount = next_occurrence_amount(date, item.amount, schedule);
      const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
      const std::string amount_text = format_amount(amount, digits);
      // Each date is committed on its own: a later refusal must not take
      // back what was already posted.
      const auto posted = unit_of_work(connection, [&]() -> Result<PostingResult> {
        return post_occurrence(connection, book_id, schedule, date, amount_text, date, item.account_id,
                               std::nullopt);
      });
      if (posted) {
        ++result.posted;
      } else if (posted.error().code == "period_locked") {
        ++result.locked;
      } else {
        ++result.failed;
        break;  // its later dates wait for the next run
      }
    }
  }
  return result;
}

}  // namespace ov
