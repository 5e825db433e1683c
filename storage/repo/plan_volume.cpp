// The planned and output volumes of stored rows: per value, per row being
// replaced, and per book.
#include "storage/repo/plan_volume.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "core/date.h"
#include "storage/db.h"
#include "storage/statement.h"

namespace ov {
namespace {

// Each value tagged by how it counts: 0 on every pending date of a read,
// 1 once, 2 as an output. The rows of growing tables are found through their
// parents' indexes.
constexpr std::string_view kBookPlans =
    "SELECT 0, amount FROM recurring_items WHERE book_id = ?1\n"
    "UNION ALL SELECT 1, amount FROM recurring_occurrences\n"
    "           WHERE recurring_id IN (SELECT id FROM recurring_items WHERE book_id = ?1) AND amount IS NOT NULL\n"
    "UNION ALL SELECT 1, principal FROM loan_installments\n"
    "           WHERE loan_id IN (SELECT id FROM loans WHERE book_id = ?1)\n"
    "UNION ALL SELECT 1, interest FROM loan_installments\n"
    "           WHERE loan_id IN (SELECT id FROM loans WHERE book_id = ?1)\n"
    "UNION ALL SELECT 1, tax FROM loan_installments WHERE loan_id IN (SELECT id FROM loans WHERE book_id = ?1)\n"
    "UNION ALL SELECT 1, credit_limit FROM card_settings WHERE book_id = ?1 AND credit_limit IS NOT NULL\n"
    "UNION ALL SELECT 1, agreed_amount FROM activities WHERE book_id = ?1 AND agreed_amount IS NOT NULL\n"
    "UNION ALL SELECT 2, quantity_micro FROM activity_outputs\n"
    "           WHERE activity_id IN (SELECT id FROM activities WHERE book_id = ?1)";
constexpr std::string_view kRecurringAmount = "SELECT amount FROM recurring_items WHERE book_id = ?1 AND id = ?2";
constexpr std::string_view kOccurrenceAmount =
    "SELECT amount FROM recurring_occurrences WHERE recurring_id = ?1 AND due_date = ?2";
constexpr std::string_view kInstallment = "SELECT principal, interest, tax FROM loan_installments WHERE id = ?1";
constexpr std::string_view kAgreedAmount = "SELECT agreed_amount FROM activities WHERE book_id = ?1 AND id = ?2";
constexpr std::string_view kOutput =
    "SELECT quantity_micro FROM activity_outputs WHERE book_id = ?1 AND activity_id = ?2 AND id = ?3";

__int128 magnitude(std::int64_t value) { return value < 0 ? -static_cast<__int128>(value) : value; }

// The first column of the one row the statement finds, or nothing.
Result<std::optional<std::int64_t>> stored_value(Statement& statement) {
  if (!OV_TRY(statement.step())) return std::optional<std::int64_t>();
  return statement.column_optional_int64(0);
}

// The volume of the one value a row keyed by `keys` holds now.
Result<LedgerVolume> stored_volume(Connection& connection, std::string_view sql,
                                   std::initializer_list<std::int64_t> keys, LedgerVolume (*volume_of)(std::int64_t)) {
  Statement statement = OV_TRY(connection.prepare_cached(sql));
  int index = 1;
  for (const std::int64_t key : keys) statement.bind_int64(index++, key);
  const std::optional<std::int64_t> value = OV_TRY(stored_value(statement));
  return value ? volume_of(*value) : LedgerVolume{};
}

}  // namespace

LedgerVolume recurring_amount_volume(Amount amount) { return {.planned = magnitude(amount) * kPendingDatesPerRead}; }
LedgerVolume planned_volume(Amount amount) { return {.planned = magnitude(amount)}; }
LedgerVolume output_volume(Micro quantity) { return {.output = magnitude(quantity)}; }

Result<LedgerVolume> book_plan_volume(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare(kBookPlans));
  statement.bind_int64(1, book_id);
  LedgerVolume volume;
  while (OV_TRY(statement.step())) {
    const std::int64_t tag = OV_TRY(statement.column_int64(0));
    const std::int64_t value = OV_TRY(statement.column_int64(1));
    volume += tag == 0 ? recurring_amount_volume(value) : tag == 1 ? planned_volume(value) : output_volume(value);
  }
  return volume;
}

Result<LedgerVolume> stored_recurring_volume(Connection& connection, std::int64_t book_id, std::int64_t recurring_id) {
  return stored_volume(connection, kRecurringAmount, {book_id, recurring_id}, recurring_amount_volume);
}

Result<LedgerVolume> stored_occurrence_volume(Connection& connection, std::int64_t recurring_id, Date due_date) {
  Statement statement = OV_TRY(connection.prepare_cached(kOccurrenceAmount));
  statement.bind_int64(1, recurring_id).bind_text(2, date_text(due_date));
  const std::optional<std::int64_t> amount = OV_TRY(stored_value(statement));
  return amount ? planned_volume(*amount) : LedgerVolume{};
}

Result<LedgerVolume> stored_installment_volume(Connection& connection, std::int64_t installment_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kInstallment));
  statement.bind_int64(1, installment_id);
  LedgerVolume volume;
  if (!OV_TRY(statement.step())) return volume;
  for (int column = 0; column < 3; ++column) volume += planned_volume(OV_TRY(statement.column_int64(column)));
  return volume;
}

Result<LedgerVolume> stored_agreed_volume(Connection& connection, std::int64_t book_id, std::int64_t activity_id) {
  return stored_volume(connection, kAgreedAmount, {book_id, activity_id}, planned_volume);
}

Result<LedgerVolume> stored_output_volume(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                          std::int64_t output_id) {
  return stored_volume(connection, kOutput, {book_id, activity_id, output_id}, output_volume);
}

}  // namespace ov
