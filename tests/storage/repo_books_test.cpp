// Book repository: reading rows (profiles, flags, damaged values), the list
// order, storing purposes, and deleting a book with everything it owns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::insert_test_book;
using testing::post_test_entry;
using testing::post_test_expense;
using testing::query_int;
using testing::query_text;
using testing::two_line_draft;

void set_column(Connection& c, std::int64_t book_id, std::string_view column, std::string_view value) {
  Statement statement =
      c.prepare("UPDATE books SET " + std::string(column) + " = ?2 WHERE id = ?1").value();
  statement.bind_int64(1, book_id).bind_text(2, value);
  ASSERT_TRUE(statement.run().has_value());
}

class BookRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
};

TEST_F(BookRepoTest, ProfilesColumnReadsAsListOrEmpty) {
  struct Case {
    std::string stored;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {R"(["family","farmer"])", {"family", "farmer"}},
      {R"( [ "a\"b" , "\u00e7ift\u00e7i" ] )", {"a\"b", "çiftçi"}},
      {"[] \n", {}},
      {"{}", {}},
      {"[1,2]", {}},
      {R"(["family",2])", {}},
      {R"([["family"]])", {}},
      {"abc", {}},
      {"[]x", {}},
      {"", {}},
  };
  const std::int64_t book = insert_test_book(c, "Ev");
  for (const Case& k : cases) {
    set_column(c, book, "profiles", k.stored);
    auto loaded = load_book(c, book);
    ASSERT_TRUE(loaded.has_value()) << k.stored << ": " << loaded.error().one_line();
    EXPECT_EQ(loaded->profiles, k.expected) << k.stored;
  }
}

TEST_F(BookRepoTest, LoadBookReadsEveryField) {
  const std::int64_t book = insert_test_book(c, "Çiftlik", "USD");
  exec_or_throw(c, "UPDATE books SET vat_enabled = 1, archived_at = '2026-02-01T08:00:00Z', lock_date = '2026-01-31',"
                   " profiles = '[\"farmer\"]' WHERE id = " + std::to_string(book));
  auto loaded = load_book(c, book);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().one_line();
  const Book expected{.name = "Çiftlik",
                      .base_currency = "USD",
                      .profiles = {"farmer"},
                      .id = book,
                      .lock_date = date_of("2026-01-31"),
                      .vat_enabled = true,
                      .is_sample = false,
                      .archived = true};
  EXPECT_EQ(*loaded, expected);

  const std::int64_t plain = insert_test_book(c, "Örnek", "TRY", true);
  auto sample = load_book(c, plain);
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(sample->lock_date, std::nullopt);
  EXPECT_FALSE(sample->archived);
  EXPECT_FALSE(sample->vat_enabled);
  EXPECT_TRUE(sample->is_sample);
  EXPECT_TRUE(sample->profiles.empty());
}

TEST_F(BookRepoTest, MissingBookIsNotFound) {
  auto loaded = load_book(c, 4242);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), AppError::business_rule("not_found"));
}

TEST_F(BookRepoTest, DamagedStoredValuesMakeTheBookUnreadable) {
  // A currency row whose code breaks the code rule lets a book refer to it.
  exec_or_throw(c, "INSERT INTO currencies (code, name, symbol, minor_digits, kind) VALUES ('try', 'x', 'x', 2, 'FIAT')");
  const std::int64_t good = insert_test_book(c, "Ev");
  const std::int64_t bad_currency = insert_test_book(c, "Dükkan", "try");
  const std::int64_t bad_lock = insert_test_book(c, "Bahçe");
  set_column(c, bad_lock, "lock_date", "2026-02-31");

  auto currency = load_book(c, bad_currency);
  ASSERT_FALSE(currency.has_value());
  EXPECT_EQ(currency.error().code, "invalid_currency");
  auto lock = load_book(c, bad_lock);
  ASSERT_FALSE(lock.has_value());
  EXPECT_EQ(lock.error().code, "invalid_date");
  EXPECT_TRUE(load_book(c, good).has_value());

  // The first damaged row in list order (Bahçe) ends the whole list.
  auto all = list_books(c);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().code, "invalid_date");
}

TEST_F(BookRepoTest, ListBooksPutsRealBooksByByteOrderThenTheDemoBook) {
  for (const char* name : {"Zeytin", "armut", "Çam", "Elma"}) insert_test_book(c, name);
  insert_test_book(c, "Alfa", "TRY", true);
  auto books = list_books(c);
  ASSERT_TRUE(books.has_value()) << books.error().one_line();
  std::vector<std::string> names;
  for (const Book& b : *books) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Elma", "Zeytin", "armut", "Çam", "Alfa"}));
}

TEST_F(BookRepoTest, ListBooksOfEmptyTableIsEmpty) {
  auto books = list_books(c);
  ASSERT_TRUE(books.has_value());
  EXPECT_TRUE(books->empty());
}

TEST_F(BookRepoTest, SetBookProfilesStoresCompactJson) {
  struct Case {
    std::vector<std::string> profiles;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {{}, "[]"},
      {{"family", "farmer"}, R"(["family","farmer"])"},
      {{"a\"b"}, R"(["a\"b"])"},
      {{"back\\slash", "tab\there"}, R"(["back\\slash","tab\there"])"},
      {{"çiftçi"}, R"(["çiftçi"])"},
  };
  const std::int64_t book = insert_test_book(c, "Ev");
  const FixedClock clock(testing::file_time_of("2026-04-02T03:04:05Z"));
  for (const Case& k : cases) {
    ASSERT_TRUE(set_book_profiles(c, book, k.profiles, clock).has_value());
    EXPECT_EQ(query_text(c, "SELECT profiles FROM books"), k.stored);
    EXPECT_EQ(load_book(c, book)->profiles, k.profiles) << k.stored;
  }
  EXPECT_EQ(query_text(c, "SELECT updated_at FROM books"), "2026-04-02T03:04:05Z");
}

TEST_F(BookRepoTest, SetBookProfilesRefusesAndChangesNothing) {
  const std::int64_t book = insert_test_book(c, "Ev");
  const std::vector<std::string> profiles = {"family"};

  auto missing = set_book_profiles(c, book + 1, profiles);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), AppError::business_rule("not_found"));

  // Bytes that are not UTF-8 would make the book unreadable once stored.
  const std::vector<std::string> broken = {std::string("fam\xFFily")};
  auto refused = set_book_profiles(c, book, broken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AppError::unexpected("serialize_failed"));

  auto late = set_book_profiles(c, book, profiles, FixedClock(testing::file_time_beyond_2999()));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().code, "invalid_date");

  EXPECT_EQ(query_text(c, "SELECT profiles || '|' || updated_at FROM books"), "[]|2026-01-01T00:00:00Z");
}

// --- deletion ---------------------------------------------------------------

// Rows of one book in every table that can hold them, the guarded ones included.
struct FullBook {
  FixtureBook book;
  std::int64_t other_book = 0;
  std::int64_t other_interbook_entry = 0;
};

FullBook build_full_book(Connection& c) {
  FullBook f;
  f.book = create_fixture_book(c, "Silinecek");
  const FixtureBook& b = f.book;
  const std::string id = std::to_string(b.id);
  auto run = [&c](const std::string& sql) { exec_or_throw(c, sql); };

  const std::int64_t expense = post_test_expense(c, b, "2026-01-10", 5000);
  const std::int64_t voided = post_test_expense(c, b, "2026-01-12", 700);
  if (!mark_entry_void(c, b.id, voided, "yanlış").has_value()) throw std::runtime_error("void");
  const std::int64_t card_buy =
      post_test_entry(c, b.id, two_line_draft(EntryKind::Expense, date_of("2026-01-15"), b.expense, b.card, 12000));
  run("INSERT INTO entry_revisions (entry_id, revision, snapshot_json, reason, created_at) VALUES (" +
      std::to_string(expense) + ", 1, '{}', 'düzeltme', '2026-01-20T00:00:00Z')");

  // A transfer to another book leaves that book's half in place.
  const AccountRef interbook = insert_test_account(c, b.id, AccountSubtype::Interbook, "Defterler Arası", "TRY", true);
  const FixtureBook other = create_fixture_book(c, "Kalan");
  f.other_book = other.id;
  const AccountRef other_interbook =
      insert_test_account(c, other.id, AccountSubtype::Interbook, "Defterler Arası", "TRY", true);
  const std::int64_t out_entry =
      post_test_entry(c, b.id, two_line_draft(EntryKind::Interbook, date_of("2026-01-16"), interbook, b.cash, 300));
  f.other_interbook_entry = post_test_entry(
      c, other.id, two_line_draft(EntryKind::Interbook, date_of("2026-01-16"), other.cash, other_interbook, 300));
  run("INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (" + std::to_string(out_entry) +
      ", " + std::to_string(f.other_interbook_entry) + ", '2026-01-16T00:00:00Z')");

  // A loan with its schedule and one payment.
  const AccountRef loan = insert_test_account(c, b.id, AccountSubtype::Loan, "Kredi");
  const std::int64_t drawdown =
      post_test_entry(c, b.id, two_line_draft(EntryKind::LoanDrawdown, date_of("2026-01-02"), b.bank, loan, 100000));
  run("INSERT INTO loans (book_id, account_id, open_entry_id, name, mode, amount, term_count, first_due, created_at)"
      " VALUES (" + id + ", " + std::to_string(loan.id) + ", " + std::to_string(drawdown) +
      ", 'Kredi', 'MANUAL', 100000, 2, '2026-02-02', '2026-01-02T00:00:00Z')");
  const std::string loan_id = std::to_string(c.last_insert_rowid());
  run("INSERT INTO loan_installments (book_id, loan_id, seq, due_date, principal, interest, tax) VALUES (" + id + ", " +
      loan_id + ", 1, '2026-02-02', 50000, 0, 0)");
  const std::string installment = std::to_string(c.last_insert_rowid());
  const std::int64_t payment = post_test_entry(
      c, b.id, two_line_draft(EntryKind::LoanInstallment, date_of("2026-02-02"), loan, b.bank, 50000));
  run("INSERT INTO loan_payments (entry_id, book_id, loan_id, installment_id, principal, interest, tax) VALUES (" +
      std::to_string(payment) + ", " + id + ", " + loan_id + ", " + installment + ", 50000, 0, 0)");

  run("INSERT INTO debts (entry_id, book_id, due_date) VALUES (" + std::to_string(expense) + ", " + id + ", '2026-03-01')");
  run("INSERT INTO card_settings (account_id, book_id, statement_day, due_day) VALUES (" + std::to_string(b.card.id) +
      ", " + id + ", 5, 15)");
  run("INSERT INTO card_installments (entry_id, book_id, count) VALUES (" + std::to_string(card_buy) + ", " + id + ", 3)");
  run("INSERT INTO card_cycles (book_id, account_id, valid_until, statement_day) VALUES (" + id + ", " +
      std::to_string(b.card.id) + ", '2026-01-31', 1)");

  run("INSERT INTO parties (book_id, name, created_at) VALUES (" + id + ", 'Ali', '2026-01-01T00:00:00Z')");
  const std::string party = std::to_string(c.last_insert_rowid());
  run("INSERT INTO recurring_items (book_id, income, name, amount, category_id, account_id, unit, every, anchor_date,"
      " active_from, created_at, party_id) VALUES (" + id + ", 0, 'Kira', 100, " + std::to_string(b.expense.id) + ", " +
      std::to_string(b.cash.id) + ", 'MONTH', 1, '2026-01-01', '2026-01-01', '2026-01-01T00:00:00Z', " + party + ")");
  run("INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, entry_id) VALUES (" + id + ", " +
      std::to_string(c.last_insert_rowid()) + ", '2026-01-10', " + std::to_string(expense) + ")");
  run("INSERT INTO budget_months (book_id, category_id, month, amount) VALUES (" + id + ", " +
      std::to_string(b.expense.id) + ", '2026-01', 9000)");
  run("INSERT INTO savings_goals (book_id, account_id, name, target, created_at) VALUES (" + id + ", " +
      std::to_string(b.bank.id) + ", 'Tatil', 50000, '2026-01-01T00:00:00Z')");
  run("INSERT INTO activities (book_id, kind, name, created_at) VALUES (" + id + ", 'FIELD', 'Tarla', '2026-01-01T00:00:00Z')");
  run("INSERT INTO activity_outputs (book_id, activity_id, date, quantity_micro, created_at) VALUES (" + id + ", " +
      std::to_string(c.last_insert_rowid()) + ", '2026-01-05', 1000000, '2026-01-05T00:00:00Z')");
  run("INSERT INTO import_batches (book_id, file_name, file_hash, row_count, income_total, expense_total, created_at)"
      " VALUES (" + id + ", 'a.csv', 'h', 1, 0, 5000, '2026-01-10T00:00:00Z')");
  run("INSERT INTO import_batch_entries (batch_id, entry_id, row_no) VALUES (" + std::to_string(c.last_insert_rowid()) +
      ", " + std::to_string(expense) + ", 2)");
  run("INSERT INTO import_mappings (book_id, signature, mapping, updated_at) VALUES (" + id +
      ", 'sig', '{}', '2026-01-10T00:00:00Z')");
  run("INSERT INTO tax_rates (book_id, name, rate_micro) VALUES (" + id + ", 'KDV %20', 200000)");
  run("INSERT INTO unit_prices (book_id, unit_code, date, price_micro) VALUES (" + id + ", 'USD', '2026-01-10', 35000000)");
  run("INSERT INTO book_settings (book_id, key, value) VALUES (" + id + ", 'menu', '{}')");
  if (!insert_audit_log(c, b.id, "import_batch", 1, "IMPORT", std::nullopt).has_value()) throw std::runtime_error("audit");
  // Every entry above now lies inside the period lock.
  run("UPDATE books SET lock_date = '2026-02-28' WHERE id = " + id);
  return f;
}

// Rows of the book in every table that has a book_id column, found from the schema itself.
std::int64_t rows_of_book(Connection& c, std::int64_t book_id, std::vector<std::string>& tables_with_rows) {
  std::vector<std::string> tables;
  {
    Statement statement = c.prepare(
        "SELECT m.name FROM sqlite_schema m WHERE m.type = 'table' AND m.name <> 'books'"
        " AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'book_id') ORDER BY m.name").value();
    while (statement.step().value()) tables.push_back(statement.column_text(0).value());
  }
  std::int64_t total = 0;
  for (const std::string& table : tables) {
    const std::int64_t n =
        query_int(c, "SELECT COUNT(*) FROM " + table + " WHERE book_id = " + std::to_string(book_id));
    if (n > 0) tables_with_rows.push_back(table);
    total += n;
  }
  return total;
}

TEST_F(BookRepoTest, DeleteBookDataRemovesEverythingAndLeavesOneAuditRow) {
  const FullBook f = build_full_book(c);
  const std::int64_t id = f.book.id;
  std::vector<std::string> before;
  ASSERT_GT(rows_of_book(c, id, before), 0);
  ASSERT_EQ(before.size(), 23u) << "a table of the book was left out of the fixture";
  const std::int64_t bookless_audit = query_int(c, "SELECT COUNT(*) FROM audit_log WHERE book_id IS NULL");

  const FixedClock clock(testing::file_time_of("2026-03-05T12:00:00Z"));
  auto deleted = unit_of_work(c, [&] { return delete_book_data(c, id, clock); });
  ASSERT_TRUE(deleted.has_value()) << deleted.error().one_line();

  std::vector<std::string> left;
  EXPECT_EQ(rows_of_book(c, id, left), 0) << ::testing::PrintToString(left);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM books WHERE id = " + std::to_string(id)), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_revisions"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM interbook_transfers"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM import_batch_entries"), 0);

  // The other book keeps its half of the transfer.
  auto kept = load_entry(c, f.other_book, f.other_interbook_entry);
  ASSERT_TRUE(kept.has_value()) << kept.error().one_line();
  EXPECT_EQ(kept->kind, EntryKind::Interbook);
  EXPECT_EQ(kept->status, EntryStatus::Posted);

  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM audit_log WHERE book_id IS NULL"), bookless_audit + 1);
  EXPECT_EQ(query_text(c, "SELECT at || '|' || entity || '|' || entity_id || '|' || action || '|' || reason ||"
                          " '|' || (before_json IS NULL) || (after_json IS NULL)"
                          " FROM audit_log WHERE book_id IS NULL ORDER BY id DESC LIMIT 1"),
            "2026-03-05T12:00:00Z|book|" + std::to_string(id) + "|DELETE|Silinecek|11");

  // That row outlives every later deletion.
  auto removed = c.exec("DELETE FROM audit_log WHERE book_id IS NULL");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().code, "history_is_append_only");
}

TEST_F(BookRepoTest, FailedDeletionRollsBackWithItsUnitOfWork) {
  const FullBook f = build_full_book(c);
  const std::int64_t id = f.book.id;
  std::vector<std::string> tables;
  const std::int64_t rows = rows_of_book(c, id, tables);

  // The clock fails only after every table has been emptied.
  auto deleted = unit_of_work(c, [&] { return delete_book_data(c, id, FixedClock(testing::file_time_beyond_2999())); });
  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error().code, "invalid_date");

  std::vector<std::string> after;
  EXPECT_EQ(rows_of_book(c, id, after), rows);
  EXPECT_EQ(query_int(c, "SELECT deleting FROM books WHERE id = " + std::to_string(id)), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM interbook_transfers"), 1);
  // Still guarded: a posted entry of the book cannot be removed.
  auto guarded = c.exec("DELETE FROM entries WHERE book_id = " + std::to_string(id));
  ASSERT_FALSE(guarded.has_value());
}

TEST_F(BookRepoTest, DeletingAMissingBookFailsBeforeAnyChange) {
  const FixtureBook b = create_fixture_book(c, "Ev");
  post_test_expense(c, b, "2026-01-10", 100);
  const std::int64_t audit = query_int(c, "SELECT COUNT(*) FROM audit_log");
  auto deleted = delete_book_data(c, b.id + 100);
  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error(), AppError::business_rule("not_found"));
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM audit_log"), audit);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM books"), 1);
}

TEST_F(BookRepoTest, DeletingTheDemoBookLeavesRealBooksAlone) {
  const FixtureBook real = create_fixture_book(c, "Ev");
  const FixtureBook demo = create_fixture_book(c, "Örnek Defter", "TRY", true);
  post_test_expense(c, real, "2026-01-10", 100);
  post_test_expense(c, demo, "2026-01-10", 200);
  ASSERT_TRUE(unit_of_work(c, [&] { return delete_book_data(c, demo.id); }).has_value());
  auto books = list_books(c);
  ASSERT_TRUE(books.has_value());
  ASSERT_EQ(books->size(), 1u);
  EXPECT_EQ(books->front().id, real.id);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_lines WHERE book_id = " + std::to_string(real.id)), 2);
}

}  // namespace
}  // namespace ov
