// Card, party and VAT-rate statements. Card balances are never stored: the
// card services compute statements and limits from the posted lines read here.
#include "storage/repo/cards_parties.h"

#include <limits>

#include "core/search_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

using repo_detail::column_optional_unsigned;
using repo_detail::column_unsigned;
using repo_detail::read_all_rows;

constexpr std::string_view kCardStatementLines =
    "SELECT e.id, e.date, e.description, l.amount, COALESCE(ci.count, 1),\n"
    "(SELECT a.name FROM entry_lines x JOIN accounts a ON a.id = x.account_id\n"
    "WHERE x.entry_id = e.id AND a.subtype = 'EXPENSE_CATEGORY'\n"
    "ORDER BY x.line_no LIMIT 1)\n"
    "FROM entry_lines l\n"
    "JOIN entries e ON e.id = l.entry_id\n"
    "LEFT JOIN card_installments ci ON ci.entry_id = e.id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = ?2\n"
    "ORDER BY e.date, e.id, l.line_no";
constexpr std::string_view kCardSettings =
    "SELECT credit_limit, statement_day, due_day FROM card_settings WHERE account_id = ?1";
constexpr std::string_view kCardInstallmentCount = "SELECT count FROM card_installments WHERE entry_id = ?1";
constexpr std::string_view kUpsertCardInstallments =
    "INSERT INTO card_installments (entry_id, book_id, count) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (entry_id) DO UPDATE SET count = excluded.count";
constexpr std::string_view kDeleteCardInstallments = "DELETE FROM card_installments WHERE entry_id = ?1";

#define OV_PARTY_COLUMNS "id, name, phone, company, note, role, archived_at"
constexpr std::string_view kLoadParty = "SELECT " OV_PARTY_COLUMNS " FROM parties WHERE id = ?1 AND book_id = ?2";
constexpr std::string_view kQueryParties =
    "SELECT " OV_PARTY_COLUMNS " FROM parties WHERE book_id = ?1 ORDER BY search_text, id";
#undef OV_PARTY_COLUMNS

constexpr std::string_view kTaxRates =
    "SELECT rate_micro FROM tax_rates\n"
    "WHERE book_id = ?1 AND archived_at IS NULL ORDER BY rate_micro";

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU8Max = std::numeric_limits<std::uint8_t>::max();

Result<CardMovement> read_card_movement(const Statement& row) {
  CardMovement movement;
  movement.entry_id = OV_TRY(row.column_int64(0));
  const std::string date = OV_TRY(row.column_text(1));
  movement.description = OV_TRY(row.column_optional_text(2));
  movement.amount = OV_TRY(row.column_int64(3));
  movement.installment_count = static_cast<std::uint32_t>(OV_TRY(column_unsigned(row, 4, kU32Max)));
  movement.category_name = OV_TRY(row.column_optional_text(5));
  movement.date = OV_TRY(parse_date(date));
  return movement;
}

Result<Party> read_party(const Statement& row) {
  Party party;
  party.id = OV_TRY(row.column_int64(0));
  party.name = OV_TRY(row.column_text(1));
  party.phone = OV_TRY(row.column_optional_text(2));
  party.company = OV_TRY(row.column_optional_text(3));
  party.note = OV_TRY(row.column_optional_text(4));
  party.role = OV_TRY(row.column_optional_text(5));
  party.archived = OV_TRY(row.column_optional_text(6)).has_value();
  return party;
}

std::optional<std::uint8_t> narrow_day(const std::optional<std::uint64_t>& day) {
  if (!day) return std::nullopt;
  return static_cast<std::uint8_t>(*day);
}

}  // namespace

Result<std::vector<CardMovement>> list_card_statement_lines(Connection& connection, std::int64_t book_id,
                                                            std::int64_t card_account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kCardStatementLines));
  statement.bind_int64(1, book_id).bind_int64(2, card_account_id);
  return read_all_rows(statement, read_card_movement);
}

Result<std::optional<CardSettings>> load_card_settings(Connection& connection, std::int64_t card_account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kCardSettings));
  statement.bind_int64(1, card_account_id);
  if (!OV_TRY(statement.step())) return std::optional<CardSettings>();
  CardSettings settings;
  settings.credit_limit = OV_TRY(statement.column_optional_int64(0));
  settings.statement_day = narrow_day(OV_TRY(column_optional_unsigned(statement, 1, kU8Max)));
  settings.due_day = narrow_day(OV_TRY(column_optional_unsigned(statement, 2, kU8Max)));
  return std::optional<CardSettings>(settings);
}

Result<std::uint32_t> card_installment_count(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kCardInstallmentCount));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return 1u;
  return static_cast<std::uint32_t>(OV_TRY(column_unsigned(statement, 0, kU32Max)));
}

Status set_card_installments(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                             std::uint32_t count) {
  // A purchase in one payment keeps no row.
  if (count <= 1) {
    Statement statement = OV_TRY(connection.prepare(kDeleteCardInstallments));
    statement.bind_int64(1, entry_id);
    return statement.run();
  }
  Statement statement = OV_TRY(connection.prepare(kUpsertCardInstallments));
  statement.bind_int64(1, entry_id).bind_int64(2, book_id).bind_int64(3, count);
  return statement.run();
}

std::string party_search_text(std::string_view name, std::optional<std::string_view> company,
                              std::optional<std::string_view> phone) {
  std::string text(name);
  if (company) (text += ' ') += *company;
  if (phone) (text += ' ') += *phone;
  return fold_search_text(text);
}

Result<Party> load_party(Connection& connection, std::int64_t book_id, std::int64_t party_id) {
  Statement statement = OV_TRY(connection.prepare(kLoadParty));
  statement.bind_int64(1, party_id).bind_int64(2, book_id);
  if (!OV_TRY(statement.step())) return fail(AppError::business_rule("party_not_found"));
  return read_party(statement);
}

Result<std::vector<Party>> query_parties(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kQueryParties));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, read_party);
}

Result<PartyEntry> read_party_entry_row(const Statement& row) {
  PartyEntry entry;
  entry.id = OV_TRY(row.column_int64(0));
  const std::string date = OV_TRY(row.column_text(1));
  const std::string kind = OV_TRY(row.column_text(2));
  entry.description = OV_TRY(row.column_optional_text(3));
  entry.total = OV_TRY(row.column_int64(4));
  entry.date = OV_TRY(parse_date(date));
  entry.kind = OV_TRY(parse_entry_kind(kind));
  return entry;
}

Result<InterbookTransferRow> read_interbook_row(const Statement& row) {
  InterbookTransferRow transfer;
  transfer.id = OV_TRY(row.column_int64(0));
  const std::string date = OV_TRY(row.column_text(1));
  transfer.description = OV_TRY(row.column_optional_text(2));
  transfer.outgoing = OV_TRY(row.column_int64(3)) != 0;
  transfer.account_name = OV_TRY(row.column_text(4));
  transfer.amount = OV_TRY(row.column_int64(5));
  transfer.other_book_name = OV_TRY(row.column_text(6));
  transfer.other_account_name = OV_TRY(row.column_text(7));
  transfer.date = OV_TRY(parse_date(date));
  return transfer;
}

Result<std::vector<std::int64_t>> list_tax_rates(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kTaxRates));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, [](const Statement& row) { return row.column_int64(0); });
}

}  // namespace ov
