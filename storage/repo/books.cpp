// Book rows read into records, purposes stored as JSON, and the ordered
// deletion that empties every book-scoped table before the book row goes.
#include "storage/repo/books.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/money.h"
#include "storage/db.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"
#include "storage/repo/ledger_volume.h"
#include "storage/statement.h"
#include "storage/utf8.h"

namespace ov {
namespace {

constexpr std::string_view kBookColumns = "id, name, base_currency, lock_date, vat_enabled, is_sample, archived_at, profiles";

std::string book_query(std::string_view tail) {
  std::string sql = "SELECT ";
  sql += kBookColumns;
  sql += tail;
  return sql;
}

// Damaged or hand-edited purpose lists must not make the book unreadable.
std::vector<std::string> parse_profiles(std::string_view text) {
  auto parsed = json::parse(text, json::kMaxNesting);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::string> out;
  out.reserve(parsed->items().size());
  for (const json::Value& item : parsed->items()) {
    if (!item.is_string()) return {};
    out.push_back(item.as_string());
  }
  return out;
}

Result<Book> read_book_row(const Statement& row) {
  Book book;
  book.id = OV_TRY(row.column_int64(0));
  book.name = OV_TRY(row.column_text(1));
  std::string base_currency = OV_TRY(row.column_text(2));
  std::optional<std::string> lock_date = OV_TRY(row.column_optional_text(3));
  book.vat_enabled = OV_TRY(row.column_int64(4)) != 0;
  book.is_sample = OV_TRY(row.column_int64(5)) != 0;
  std::optional<std::string> archived_at = OV_TRY(row.column_optional_text(6));
  std::string profiles = OV_TRY(row.column_text(7));

  book.base_currency = OV_TRY(parse_currency_code(base_currency));
  if (lock_date) book.lock_date = OV_TRY(parse_date(*lock_date));
  book.profiles = parse_profiles(profiles);
  book.archived = archived_at.has_value();
  return book;
}

// Children before the rows they refer to, so that no foreign key breaks on the way.
constexpr std::array<std::string_view, 27> kDeleteStatements = {
    "DELETE FROM interbook_transfers\n"
    "          WHERE out_entry_id IN (SELECT id FROM entries WHERE book_id = ?1)\n"
    "             OR in_entry_id IN (SELECT id FROM entries WHERE book_id = ?1)",
    "DELETE FROM import_batch_entries\n"
    "          WHERE batch_id IN (SELECT id FROM import_batches WHERE book_id = ?1)",
    "DELETE FROM import_batches WHERE book_id = ?1",
    "DELETE FROM import_mappings WHERE book_id = ?1",
    "DELETE FROM activity_outputs WHERE book_id = ?1",
    "DELETE FROM recurring_occurrences WHERE book_id = ?1",
    "DELETE FROM recurring_items WHERE book_id = ?1",
    "DELETE FROM budget_months WHERE book_id = ?1",
    "DELETE FROM savings_goals WHERE book_id = ?1",
    "DELETE FROM card_cycles WHERE book_id = ?1",
    "DELETE FROM loan_payments WHERE book_id = ?1",
    "DELETE FROM loan_installments WHERE book_id = ?1",
    "DELETE FROM loans WHERE book_id = ?1",
    "DELETE FROM debts WHERE book_id = ?1",
    "DELETE FROM card_installments WHERE book_id = ?1",
    "DELETE FROM card_settings WHERE book_id = ?1",
    "DELETE FROM entry_revisions WHERE entry_id IN (SELECT id FROM entries WHERE book_id = ?1)",
    "DELETE FROM entry_lines WHERE book_id = ?1",
    "DELETE FROM entries WHERE book_id = ?1",
    "DELETE FROM unit_prices WHERE book_id = ?1",
    "DELETE FROM tax_rates WHERE book_id = ?1",
    "DELETE FROM activities WHERE book_id = ?1",
    "DELETE FROM parties WHERE book_id = ?1",
    "DELETE FROM accounts WHERE book_id = ?1",
    "DELETE FROM book_settings WHERE book_id = ?1",
    "DELETE FROM audit_log WHERE book_id = ?1",
    "DELETE FROM books WHERE id = ?1",
};

}  // namespace

Result<Book> load_book(Connection& connection, std::int64_t book_id) {
  static const std::string kLoadBook = book_query(" FROM books WHERE id = ?1");
  Statement statement = OV_TRY(connection.prepare_cached(kLoadBook));
  statement.bind_int64(1, book_id);
  OV_TRY(statement.step_row());
  return read_book_row(statement);
}

Result<std::vector<Book>> list_books(Connection& connection) {
  Statement statement = OV_TRY(connection.prepare(book_query(" FROM books ORDER BY is_sample, name")));
  std::vector<Book> books;
  while (OV_TRY(statement.step())) books.push_back(OV_TRY(read_book_row(statement)));
  return books;
}

Status set_book_profiles(Connection& connection, std::int64_t book_id, std::span<const std::string> profiles,
                         const Clock& clock) {
  std::string text = "[";
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // Text that is not UTF-8 would be stored as it stands and make the book unreadable later.
    if (!is_valid_utf8(profiles[i])) return fail(AppError::unexpected("serialize_failed"));
    if (i > 0) text.push_back(',');
    json::append_quoted(text, profiles[i]);
  }
  text.push_back(']');
  const std::string updated_at = OV_TRY(now_timestamp(clock));

  Statement statement = OV_TRY(connection.prepare("UPDATE books SET profiles = ?2, updated_at = ?3 WHERE id = ?1"));
  statement.bind_int64(1, book_id).bind_text(2, text).bind_text(3, updated_at);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("not_found"));
  return {};
}

Status delete_book_data(Connection& connection, std::int64_t book_id, const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));

  Statement mark = OV_TRY(connection.prepare("UPDATE books SET deleting = 1 WHERE id = ?1"));
  mark.bind_int64(1, book_id);
  OV_TRY(mark.run());
  OV_TRY(change_ledger_volume(connection, {}, OV_TRY(book_volume(connection, book_id))));

  for (std::string_view sql : kDeleteStatements) {
    Statement statement = OV_TRY(connection.prepare(sql));
    statement.bind_int64(1, book_id);
    OV_TRY(statement.run());
  }

  const std::string at = OV_TRY(now_timestamp(clock));
  Statement audit = OV_TRY(connection.prepare(
      "INSERT INTO audit_log (book_id, at, entity, entity_id, action, reason) VALUES (NULL, ?1, 'book', ?2, 'DELETE', ?3)"));
  audit.bind_text(1, at).bind_int64(2, book_id).bind_text(3, book.name);
  OV_TRY(audit.run());
  return {};
}

}  // namespace ov
