// The shared database and book fixtures, written with plain SQL apart from
// posting, which goes through the entry repository like every real caller.
#include "support_storage/fixture_book.h"

#include <stdexcept>
#include <utility>

#include "storage/migrations.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"

namespace ov::testing {
namespace {

constexpr std::string_view kStamp = "2026-01-01T00:00:00Z";

[[noreturn]] void throw_error(std::string_view what, const AppError& error) {
  throw std::runtime_error(std::string(what) + ": " + error.one_line());
}

template <class T>
T value_or_throw(Result<T> result, std::string_view what) {
  if (!result) throw_error(what, result.error());
  return std::move(result).value();
}

void check(const Status& status, std::string_view what) {
  if (!status) throw_error(what, status.error());
}

Statement prepare_or_throw(Connection& connection, std::string_view sql) {
  return value_or_throw(connection.prepare(sql), sql);
}

}  // namespace

TestDatabase::TestDatabase() : path_(dir_ / "orvanta.db") {
  connection_.emplace(value_or_throw(open_database(path_), "open_database"));
  value_or_throw(run_migrations(*connection_), "run_migrations");
}

void exec_or_throw(Connection& connection, std::string_view sql) {
  auto done = connection.exec_unmapped(sql);
  if (!done) throw std::runtime_error(std::string(sql) + ": " + done.error().message);
}

std::int64_t query_int(Connection& connection, std::string_view sql) {
  Statement statement = prepare_or_throw(connection, sql);
  check(statement.step_row(), sql);
  return value_or_throw(statement.column_int64(0), sql);
}

std::string query_text(Connection& connection, std::string_view sql) {
  Statement statement = prepare_or_throw(connection, sql);
  check(statement.step_row(), sql);
  return value_or_throw(statement.column_optional_text(0), sql).value_or("<NULL>");
}

Date date_of(std::string_view text) { return value_or_throw(parse_date(text), text); }

FileTime file_time_of(std::string_view timestamp) {
  if (timestamp.size() != 20 || timestamp[10] != 'T' || timestamp[13] != ':' || timestamp[16] != ':' ||
      timestamp[19] != 'Z') {
    throw std::runtime_error("not a timestamp: " + std::string(timestamp));
  }
  auto two_digits = [&](std::size_t at) {
    const char a = timestamp[at], b = timestamp[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') throw std::runtime_error("not a timestamp: " + std::string(timestamp));
    return static_cast<std::int64_t>((a - '0') * 10 + (b - '0'));
  };
  const std::int64_t days = days_from_date(date_of(timestamp.substr(0, 10)));
  const std::int64_t seconds = days * 86'400 + two_digits(11) * 3'600 + two_digits(14) * 60 + two_digits(17);
  return kUnixEpochFileTime + seconds * kFileTimePerSecond;
}

FileTime file_time_beyond_2999() {
  return kUnixEpochFileTime + (days_from_date(date_of("2999-12-31")) + 400) * 86'400 * kFileTimePerSecond;
}

std::int64_t insert_test_book(Connection& connection, std::string_view name, std::string_view base_currency,
                              bool is_sample) {
  Statement statement = prepare_or_throw(
      connection,
      "INSERT INTO books (name, base_currency, is_sample, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
  statement.bind_text(1, name).bind_text(2, base_currency).bind_int64(3, is_sample ? 1 : 0).bind_text(4, kStamp);
  check(statement.run(), "insert book");
  return connection.last_insert_rowid();
}

AccountRef insert_test_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                               std::string_view name, std::string_view currency, bool is_system,
                               std::optional<std::int64_t> parent_id) {
  Statement statement = prepare_or_throw(
      connection,
      "INSERT INTO accounts (book_id, parent_id, type, subtype, name, currency, is_system, created_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  statement.bind_int64(1, book_id)
      .bind_optional_int64(2, parent_id)
      .bind_text(3, as_str(account_type(subtype)))
      .bind_text(4, as_str(subtype))
      .bind_text(5, name)
      .bind_text(6, currency)
      .bind_int64(7, is_system ? 1 : 0)
      .bind_text(8, kStamp);
  check(statement.run(), "insert account");
  return AccountRef{.id = connection.last_insert_rowid(), .subtype = subtype, .currency = std::string(currency)};
}

FixtureBook create_fixture_book(Connection& connection, std::string_view name, std::string_view base_currency,
                                bool is_sample) {
  FixtureBook book;
  book.id = insert_test_book(connection, name, base_currency, is_sample);
  book.base_currency = std::string(base_currency);
  const std::string_view foreign = base_currency == "USD" ? "EUR" : "USD";
  book.cash = insert_test_account(connection, book.id, AccountSubtype::Cash, "Kasa", base_currency);
  book.bank = insert_test_account(connection, book.id, AccountSubtype::Bank, "Banka", base_currency);
  book.foreign_cash = insert_test_account(connection, book.id, AccountSubtype::Cash, "Döviz Kasası", foreign);
  book.card = insert_test_account(connection, book.id, AccountSubtype::CreditCard, "Kredi Kartı", base_currency);
  book.income = insert_test_account(connection, book.id, AccountSubtype::IncomeCategory, "Maaş", base_currency);
  book.expense = insert_test_account(connection, book.id, AccountSubtype::ExpenseCategory, "Market", base_currency);
  book.opening =
      insert_test_account(connection, book.id, AccountSubtype::Opening, "Açılış Bakiyeleri", base_currency, true);
  book.vat_input =
      insert_test_account(connection, book.id, AccountSubtype::VatInput, "İndirilecek KDV", base_currency, true);
  return book;
}

EntryDraft two_line_draft(EntryKind kind, Date date, const AccountRef& debit, const AccountRef& credit, Amount amount) {
  EntryDraft draft;
  draft.kind = kind;
  draft.date = date;
  Line debit_line;
  debit_line.account = debit;
  debit_line.amount = amount;
  Line credit_line;
  credit_line.account = credit;
  credit_line.amount = -amount;
  draft.lines = {std::move(debit_line), std::move(credit_line)};
  return draft;
}

std::int64_t post_test_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                             std::optional<std::string_view> idempotency_key) {
  return value_or_throw(insert_entry(connection, book_id, draft, idempotency_key), "insert_entry");
}

std::int64_t post_test_expense(Connection& connection, const FixtureBook& book, std::string_view date, Amount amount) {
  return post_test_entry(connection, book.id,
                         two_line_draft(EntryKind::Expense, date_of(date), book.expense, book.cash, amount));
}

void forget_ledger_volume(Connection& connection) {
  exec_or_throw(connection, "INSERT INTO settings (key, value) VALUES ('ledger.volume', '0 0 0 0 0')\n"
                            "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
}

}  // namespace ov::testing
