// Account, currency, VAT-rate and unit-price rows: one statement each, rows
// turned into records as they are read.
#include "storage/repo/accounts.h"

#include <utility>

#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/ledger_volume.h"
#include "storage/statement.h"

namespace ov {
namespace {

#define OV_ACCOUNT_COLUMNS "id, book_id, parent_id, subtype, name, currency, is_system, archived_at, variant"

constexpr std::string_view kLoadAccount = "SELECT " OV_ACCOUNT_COLUMNS " FROM accounts WHERE id = ?1 AND book_id = ?2";
constexpr std::string_view kQueryAccounts =
    "SELECT " OV_ACCOUNT_COLUMNS " FROM accounts WHERE book_id = ?1 ORDER BY type, sort_order, name";
constexpr std::string_view kChildAccounts =
    "SELECT " OV_ACCOUNT_COLUMNS " FROM accounts WHERE book_id = ?1 AND parent_id = ?2 ORDER BY id";
constexpr std::string_view kFindSystemAccount =
    "SELECT " OV_ACCOUNT_COLUMNS
    " FROM accounts\n"
    "              WHERE book_id = ?1 AND subtype = ?2 AND is_system = 1 ORDER BY id LIMIT 1";
constexpr std::string_view kInsertAccount =
    "INSERT INTO accounts (book_id, parent_id, type, subtype, name, currency, is_system, created_at, variant)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

#undef OV_ACCOUNT_COLUMNS

AppError account_not_found() { return AppError::business_rule("account_not_found"); }

Result<Account> read_account_row(const Statement& row) {
  Account account;
  account.id = OV_TRY(row.column_int64(0));
  account.book_id = OV_TRY(row.column_int64(1));
  account.parent_id = OV_TRY(row.column_optional_int64(2));
  const std::string subtype = OV_TRY(row.column_text(3));
  account.name = OV_TRY(row.column_text(4));
  const std::string currency = OV_TRY(row.column_text(5));
  account.is_system = OV_TRY(row.column_int64(6)) != 0;
  account.archived_at = OV_TRY(row.column_optional_text(7));
  account.variant = OV_TRY(row.column_optional_text(8));

  account.subtype = OV_TRY(parse_account_subtype(subtype));
  account.account_type = account_type(account.subtype);
  account.currency = OV_TRY(parse_currency_code(currency));
  return account;
}

Result<std::vector<Account>> read_account_rows(Statement& statement) {
  std::vector<Account> accounts;
  while (OV_TRY(statement.step())) accounts.push_back(OV_TRY(read_account_row(statement)));
  return accounts;
}

// Zero rows changed means the id is wrong or belongs to another book.
Status require_changed_account(Connection& connection) {
  if (connection.changes() == 0) return fail(account_not_found());
  return {};
}

}  // namespace

Result<Account> load_account(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadAccount));
  statement.bind_int64(1, account_id).bind_int64(2, book_id);
  if (!OV_TRY(statement.step())) return fail(account_not_found());
  return read_account_row(statement);
}

Result<std::vector<Account>> query_accounts(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare(kQueryAccounts));
  statement.bind_int64(1, book_id);
  return read_account_rows(statement);
}

Result<std::vector<Account>> list_child_accounts(Connection& connection, std::int64_t book_id,
                                                 std::int64_t parent_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kChildAccounts));
  statement.bind_int64(1, book_id).bind_int64(2, parent_id);
  return read_account_rows(statement);
}

Result<Account> find_system_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype) {
  Statement statement = OV_TRY(connection.prepare(kFindSystemAccount));
  statement.bind_int64(1, book_id).bind_text(2, as_str(subtype));
  if (!OV_TRY(statement.step())) return fail(with_param(account_not_found(), "subtype", as_str(subtype)));
  return read_account_row(statement);
}

Result<std::int64_t> insert_account(Connection& connection, const NewAccountRow& row, const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kInsertAccount));
  statement.bind_int64(1, row.book_id)
      .bind_optional_int64(2, row.parent_id)
      .bind_text(3, as_str(account_type(row.subtype)))
      .bind_text(4, as_str(row.subtype))
      .bind_text(5, trim_white_space(row.name))
      .bind_text(6, row.currency)
      .bind_int64(7, row.is_system ? 1 : 0)
      .bind_text(8, created_at)
      .bind_optional_text(9, row.variant);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status rename_account(Connection& connection, std::int64_t book_id, std::int64_t account_id, std::string_view name) {
  Statement statement = OV_TRY(connection.prepare("UPDATE accounts SET name = ?3 WHERE id = ?1 AND book_id = ?2"));
  statement.bind_int64(1, account_id).bind_int64(2, book_id).bind_text(3, trim_white_space(name));
  OV_TRY(statement.run());
  return require_changed_account(connection);
}

Status archive_account(Connection& connection, std::int64_t book_id, std::int64_t account_id, bool archived,
                       const Clock& clock) {
  std::optional<std::string> archived_at;
  if (archived) archived_at = OV_TRY(now_timestamp(clock));
  Statement statement =
      OV_TRY(connection.prepare("UPDATE accounts SET archived_at = ?3 WHERE id = ?1 AND book_id = ?2"));
  statement.bind_int64(1, account_id).bind_int64(2, book_id).bind_optional_text(3, archived_at);
  OV_TRY(statement.run());
  return require_changed_account(connection);
}

AccountRef account_ref(const Account& account) {
  return AccountRef{.id = account.id, .subtype = account.subtype, .currency = account.currency};
}

Result<Currency> load_currency(Connection& connection, std::string_view code) {
  Statement statement = OV_TRY(
      connection.prepare_cached("SELECT code, name, symbol, minor_digits, kind FROM currencies WHERE code = ?1"));
  statement.bind_text(1, code);
  if (!OV_TRY(statement.step())) {
    return fail(with_param(AppError::validation("unknown_currency"), "code", code));
  }
  Currency currency;
  const std::string stored_code = OV_TRY(statement.column_text(0));
  currency.name = OV_TRY(statement.column_text(1));
  currency.symbol = OV_TRY(statement.column_text(2));
  const std::int64_t digits = OV_TRY(statement.column_int64(3));
  // A value that does not even fit the field is not a currency row of ours at all.
  if (digits < 0 || digits > 255) {
    return fail(map_sqlite_error({.code = 1, .message = "minor_digits out of range: " + std::to_string(digits), .no_row = false}));
  }
  currency.kind = OV_TRY(statement.column_text(4));

  currency.code = OV_TRY(parse_currency_code(stored_code));
  if (digits > 6) return fail(AppError::validation("invalid_minor_digits"));
  currency.minor_digits = static_cast<MinorDigits>(digits);
  return currency;
}

Status insert_currency(Connection& connection, std::string_view code, std::string_view name, std::string_view symbol,
                       MinorDigits minor_digits) {
  Statement statement = OV_TRY(connection.prepare(
      "INSERT INTO currencies (code, name, symbol, minor_digits, kind, is_system) VALUES (?1, ?2, ?3, ?4, ?5, 0)"));
  statement.bind_text(1, code).bind_text(2, name).bind_text(3, symbol).bind_int64(4, minor_digits).bind_text(5, "CUSTOM");
  return statement.run();
}

Result<std::vector<Currency>> list_fiat_currencies(Connection& connection) {
  std::vector<std::string> codes;
  {
    Statement statement =
        OV_TRY(connection.prepare("SELECT code FROM currencies WHERE kind = 'FIAT' ORDER BY code <> 'TRY', code"));
    while (OV_TRY(statement.step())) codes.push_back(OV_TRY(statement.column_text(0)));
  }
  std::vector<Currency> currencies;
  currencies.reserve(codes.size());
  for (const std::string& stored : codes) {
    const std::string code = OV_TRY(parse_currency_code(stored));
    currencies.push_back(OV_TRY(load_currency(connection, code)));
  }
  return currencies;
}

Result<std::int64_t> insert_tax_rate(Connection& connection, std::int64_t book_id, std::string_view name,
                                     Micro rate_micro) {
  Statement statement =
      OV_TRY(connection.prepare("INSERT INTO tax_rates (book_id, name, rate_micro) VALUES (?1, ?2, ?3)"));
  statement.bind_int64(1, book_id).bind_text(2, trim_white_space(name)).bind_int64(3, rate_micro);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status set_unit_price(Connection& connection, std::int64_t book_id, std::string_view unit_code, Date date,
                      Micro price_micro) {
  // What the unit's lines are worth at the book's highest price, before and
  // after: a higher price must still keep every value inside the bound.
  const LedgerVolume before = OV_TRY(unit_value_volume(connection, book_id, unit_code));
  Statement statement = OV_TRY(connection.prepare(
      "INSERT INTO unit_prices (book_id, unit_code, date, price_micro) VALUES (?1, ?2, ?3, ?4)\n"
      "         ON CONFLICT (book_id, unit_code, date) DO UPDATE SET price_micro = excluded.price_micro"));
  statement.bind_int64(1, book_id).bind_text(2, unit_code).bind_text(3, date_text(date)).bind_int64(4, price_micro);
  OV_TRY(statement.run());
  return change_ledger_volume(connection, OV_TRY(unit_value_volume(connection, book_id, unit_code)), before,
                              TablesHold::After);
}

Result<std::optional<UnitPrice>> unit_price_at(Connection& connection, std::int64_t book_id,
                                               std::string_view unit_code, Date date) {
  Statement statement = OV_TRY(connection.prepare(
      "SELECT date, price_micro FROM unit_prices\n"
      "          WHERE book_id = ?1 AND unit_code = ?2 AND date <= ?3 ORDER BY date DESC LIMIT 1"));
  statement.bind_int64(1, book_id).bind_text(2, unit_code).bind_text(3, date_text(date));
  if (!OV_TRY(statement.step())) return std::optional<UnitPrice>();
  const std::string stored_date = OV_TRY(statement.column_text(0));
  const Micro price = OV_TRY(statement.column_int64(1));
  return std::optional<UnitPrice>(UnitPrice{.date = OV_TRY(parse_date(stored_date)), .price_micro = price});
}

}  // namespace ov
