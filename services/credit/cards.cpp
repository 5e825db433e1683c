// Card settings: the limit and the statement and due days, with the days in
// force before a change kept as a cycle so that closed statements stay put.
#include "services/credit/cards.h"

#include <algorithm>

#include "core/amount_text.h"
#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/plan_volume.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kCardCycles =
    "SELECT valid_until, statement_day, due_day FROM card_cycles WHERE account_id = ?1 ORDER BY valid_until";
constexpr std::string_view kUpsertCardSettings =
    "INSERT INTO card_settings (account_id, book_id, credit_limit, statement_day, due_day) "
    "VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (account_id) DO UPDATE SET credit_limit = excluded.credit_limit, "
    "statement_day = excluded.statement_day, due_day = excluded.due_day";

constexpr std::int64_t kLastDay = 31;

bool day_in_range(std::int64_t day) { return day >= 1 && day <= kLastDay; }

// A negative day is as impossible as 0 or 32, and would otherwise only be
// caught by the table's check with a less telling code.
Result<std::optional<std::uint8_t>> checked_day(const std::optional<std::int64_t>& day) {
  if (!day) return std::optional<std::uint8_t>();
  if (!day_in_range(*day)) return fail(AppError::validation("invalid_statement_day"));
  return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*day));
}

Result<std::optional<Amount>> parse_limit(Connection& connection, const Book& book,
                                          const std::optional<std::string>& text) {
  if (!text) return std::optional<Amount>();
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::optional<Amount>();
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  const Amount limit = OV_TRY(parse_amount(trimmed, digits)).minor;
  if (limit < 0) return fail(AppError::validation("amount_must_be_positive"));
  if (limit == 0) return std::optional<Amount>();
  return std::optional<Amount>(limit);
}

// Only a statement that may already have closed needs its days kept.
Result<bool> has_line_on_or_before(Connection& connection, std::int64_t book_id, std::int64_t account_id, Date day) {
  const auto lines = OV_TRY(list_card_statement_lines(connection, book_id, account_id));
  return std::any_of(lines.begin(), lines.end(), [&](const CardStatementLine& line) { return line.date <= day; });
}

}  // namespace

Result<Account> load_card_account(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  Account account = OV_TRY(load_account(connection, book_id, account_id));
  if (account.subtype != AccountSubtype::CreditCard || account.is_system)
    return fail(AppError::validation("invalid_account_kind"));
  return account;
}

Result<CardSettings> card_settings_of(Connection& connection, std::int64_t account_id) {
  return OV_TRY(load_card_settings(connection, account_id)).value_or(CardSettings{});
}

Status save_card_settings(Connection& connection, const Book& book, std::int64_t account_id, const CardInput& input,
                          bool editing, Date today) {
  OV_TRY(load_card_account(connection, book.id, account_id));
  const std::optional<std::uint8_t> statement_day = OV_TRY(checked_day(input.statement_day));
  const std::optional<std::uint8_t> due_day = OV_TRY(checked_day(input.due_day));
  const CardSettings current = OV_TRY(card_settings_of(connection, account_id));

  if (editing && statement_day && current.statement_day) {
    // A due day added where there was none moves no closed statement.
    const bool changed = *statement_day != *current.statement_day ||
                         (current.due_day.has_value() && due_day != current.due_day);
    if (changed && OV_TRY(has_line_on_or_before(connection, book.id, account_id, today)))
      OV_TRY(insert_card_cycle(connection, book.id, account_id, today, *current.statement_day, current.due_day));
  }

  const std::optional<Amount> limit = OV_TRY(parse_limit(connection, book, input.limit));
  // What is available is the limit plus what the card holds in credit.
  OV_TRY(change_ledger_volume(connection, planned_volume(limit.value_or(0)),
                              planned_volume(current.credit_limit.value_or(0))));
  Statement statement = OV_TRY(connection.prepare_cached(kUpsertCardSettings));
  statement.bind_int64(1, account_id).bind_int64(2, book.id).bind_optional_int64(3, limit);
  statement.bind_optional_int64(4, statement_day ? std::optional<std::int64_t>(*statement_day) : std::nullopt);
  statement.bind_optional_int64(5, due_day ? std::optional<std::int64_t>(*due_day) : std::nullopt);
  return statement.run();
}

Result<std::optional<std::vector<CardCycle>>> load_card_cycles(Connection& connection, std::int64_t account_id,
                                                               const CardSettings& settings) {
  using Cycles = std::optional<std::vector<CardCycle>>;
  if (!settings.statement_day) return Cycles();
  Statement statement = OV_TRY(connection.prepare_cached(kCardCycles));
  statement.bind_int64(1, account_id);
  std::vector<CardCycle> cycles;
  while (OV_TRY(statement.step())) {
    const StoredCardCycle stored = OV_TRY(read_card_cycle_row(statement));
    cycles.push_back(CardCycle{.valid_until = stored.valid_until, .statement_day = stored.statement_day,
                               .due_day = stored.due_day});
  }
  // The text order of stored dates is their calendar order only while every
  // row is well formed; the parsed dates decide.
  std::stable_sort(cycles.begin(), cycles.end(),
                   [](const CardCycle& a, const CardCycle& b) { return *a.valid_until < *b.valid_until; });
  cycles.push_back(CardCycle{.valid_until = std::nullopt, .statement_day = *settings.statement_day,
                             .due_day = settings.due_day});
  for (const CardCycle& cycle : cycles)
    if (!day_in_range(cycle.statement_day) || (cycle.due_day && !day_in_range(*cycle.due_day)))
      return fail(AppError::validation("invalid_statement_day"));
  return Cycles(std::move(cycles));
}

}  // namespace ov
