// Helpers of the activity, calendar, forecast and dashboard tests: income and
// expense entries tagged with an activity, debts with their settlements, and
// short error checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/entry_draft.h"
#include "services/ledger_fixture.h"
#include "storage/db.h"
#include "storage/repo/debts_loans.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

template <class T>
std::string code_of(const Result<T>& result) {
  return result ? std::string("ok") : result.error().code;
}

template <class T>
T value_or_throw(Result<T> result, std::string_view what) {
  if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().one_line());
  return std::move(result).value();
}

inline void check_ok(const Status& status, std::string_view what) {
  if (!status) throw std::runtime_error(std::string(what) + ": " + status.error().one_line());
}

inline Line tagged_line(const AccountRef& account, Amount amount, std::optional<std::int64_t> activity_id,
                        std::optional<std::int64_t> party_id = std::nullopt) {
  Line line = plain_line(account, amount);
  line.activity_id = activity_id;
  line.party_id = party_id;
  return line;
}

// An opening balance of the account at the start of 2026.
inline void post_opening_balance(Connection& connection, const FixtureBook& book, const AccountRef& account,
                                 Amount amount) {
  post_test_entry(
      connection, book.id,
      draft_of(EntryKind::Opening, "2026-01-01", {plain_line(account, amount), plain_line(book.opening, -amount)}));
}

// Income into the cash account; the income line carries the activity.
inline std::int64_t post_activity_income(Connection& connection, const FixtureBook& book, std::string_view date,
                                         Amount amount, std::optional<std::int64_t> activity_id) {
  return post_test_entry(
      connection, book.id,
      draft_of(EntryKind::Income, date,
               {tagged_line(book.cash, amount, std::nullopt), tagged_line(book.income, -amount, activity_id)}));
}

// An expense paid in cash; the expense line carries the activity.
inline std::int64_t post_activity_expense(Connection& connection, const FixtureBook& book, std::string_view date,
                                          Amount amount, std::optional<std::int64_t> activity_id) {
  return post_test_entry(
      connection, book.id,
      draft_of(EntryKind::Expense, date,
               {tagged_line(book.expense, amount, activity_id), tagged_line(book.cash, -amount, std::nullopt)}));
}

// A debt opened by a sale or purchase on credit, the category line tagged
// with the activity; registered as a debt with its optional due date.
inline std::int64_t post_credit_debt(Connection& connection, const FixtureBook& book, const AccountRef& debt_account,
                                     bool receivable, std::int64_t party_id, std::string_view date, Amount amount,
                                     std::optional<std::int64_t> activity_id,
                                     std::optional<Date> due_date = std::nullopt) {
  const EntryDraft draft = receivable ? draft_of(EntryKind::Income, date,
                                                 {tagged_line(debt_account, amount, std::nullopt, party_id),
                                                  tagged_line(book.income, -amount, activity_id)})
                                      : draft_of(EntryKind::Expense, date,
                                                 {tagged_line(book.expense, amount, activity_id),
                                                  tagged_line(debt_account, -amount, std::nullopt, party_id)});
  const std::int64_t id = post_test_entry(connection, book.id, draft);
  check_ok(upsert_debt_due_date(connection, book.id, id, due_date), "upsert_debt_due_date");
  return id;
}

// Money received against a receivable, or paid against a payable.
inline std::int64_t settle_debt(Connection& connection, const FixtureBook& book, const AccountRef& debt_account,
                                bool receivable, std::int64_t party_id, std::int64_t debt_id, std::string_view date,
                                Amount amount) {
  const EntryDraft draft = receivable ? draft_of(EntryKind::Collection, date,
                                                 {tagged_line(book.cash, amount, std::nullopt),
                                                  tagged_line(debt_account, -amount, std::nullopt, party_id)},
                                                 debt_id)
                                      : draft_of(EntryKind::Payment, date,
                                                 {tagged_line(debt_account, amount, std::nullopt, party_id),
                                                  tagged_line(book.cash, -amount, std::nullopt)},
                                                 debt_id);
  return post_test_entry(connection, book.id, draft);
}

}  // namespace ov::testing
