// Tests of the ledger's triggers: every refusal reached by a direct SQL write,
// the mirror columns, the audit rows, and the escapes for a book being deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/error.h"
#include "tests/storage/ledger_fixture.h"

namespace ov {
namespace {

using testing::add_account;
using testing::add_book;
using testing::add_draft;
using testing::add_line;
using testing::count;
using testing::FreshDatabase;
using testing::Ledger;
using testing::must;
using testing::post;
using testing::raw_failure;
using testing::text;

std::string id(std::int64_t value) { return std::to_string(value); }

// Builds the state a case needs and returns the one statement that must be refused.
using Setup = std::function<std::string(Connection&, const Ledger&)>;

struct RefusalCase {
  const char* name;
  Setup setup;
  const char* code;
  ErrorKind kind;
};

std::string lock_book(Connection& c, const Ledger& l, const char* date) {
  must(c, "UPDATE books SET lock_date = ?1 WHERE id = ?2", {std::string(date), l.book});
  return {};
}

std::int64_t interbook_entry(Connection& c, std::int64_t book, std::int64_t cash, std::int64_t equity,
                             std::int64_t amount) {
  const std::int64_t entry = add_draft(c, book, "INTERBOOK", "2026-02-01");
  add_line(c, entry, 1, equity, amount);
  add_line(c, entry, 2, cash, -amount);
  post(c, entry);
  return entry;
}

std::string link(std::int64_t out, std::int64_t in) {
  return "INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (" + id(out) + ", " +
         id(in) + ", '2026-02-01T00:00:00Z')";
}

// The text of a direct line insert; `columns` and `values` add further pairs.
std::string line_insert(std::int64_t book, std::int64_t entry, std::int64_t account, std::int64_t amount,
                        const char* currency, const char* date = "2026-02-01", const char* columns = "",
                        const char* values = "") {
  return std::string("INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, amount, currency") +
         columns + ") VALUES (" + id(entry) + ", " + id(book) + ", 9, '" + date + "', " + id(account) + ", " +
         id(amount) + ", '" + currency + "'" + values + ")";
}

const std::vector<RefusalCase>& refusal_cases() {
  static const std::vector<RefusalCase> cases = {
      {"insert posted entry",
       [](Connection&, const Ledger& l) {
         return "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id(l.book) +
                ", '2026-02-01', 'EXPENSE', 'POSTED', 'x', 'x')";
       },
       "entry_must_start_as_draft", ErrorKind::Integrity},
      {"insert draft on the lock date",
       [](Connection& c, const Ledger& l) {
         lock_book(c, l, "2026-03-31");
         return "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id(l.book) +
                ", '2026-03-31', 'EXPENSE', 'DRAFT', 'x', 'x')";
       },
       "period_locked", ErrorKind::BusinessRule},
      {"void a posted entry inside the locked period",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-03-10", 500);
         lock_book(c, l, "2026-03-31");
         return "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = " + id(entry);
       },
       "period_locked", ErrorKind::BusinessRule},
      {"move a draft's date into the locked period",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-04-10");
         lock_book(c, l, "2026-03-31");
         return "UPDATE entries SET date = '2026-03-01' WHERE id = " + id(entry);
       },
       "period_locked", ErrorKind::BusinessRule},
      {"delete a draft inside the locked period",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-03-10");
         lock_book(c, l, "2026-03-31");
         return "DELETE FROM entries WHERE id = " + id(entry);
       },
       "period_locked", ErrorKind::BusinessRule},
      {"delete a posted entry",
       [](Connection& c, const Ledger& l) {
         return "DELETE FROM entries WHERE id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "entry_cannot_be_deleted", ErrorKind::Integrity},
      {"move a draft to another book",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         const auto other = add_book(c, "İş");
         return "UPDATE entries SET book_id = " + id(other) + " WHERE id = " + id(entry);
       },
       "entry_book_is_fixed", ErrorKind::Integrity},
      {"void to draft",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         must(c, "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = ?1", {entry});
         return "UPDATE entries SET status = 'DRAFT', voided_at = NULL WHERE id = " + id(entry);
       },
       "invalid_status_transition", ErrorKind::Integrity},
      {"draft to void",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = " + id(entry);
       },
       "invalid_status_transition", ErrorKind::Integrity},
      {"post with no lines",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET status = 'POSTED' WHERE id = " + id(add_draft(c, l.book, "EXPENSE", "2026-02-01"));
       },
       "entry_too_few_lines", ErrorKind::Integrity},
      {"post with one line",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         add_line(c, entry, 1, l.expense, 100);
         return "UPDATE entries SET status = 'POSTED' WHERE id = " + id(entry);
       },
       "entry_too_few_lines", ErrorKind::Integrity},
      {"post +100 and -90",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         add_line(c, entry, 1, l.expense, 100);
         add_line(c, entry, 2, l.cash, -90);
         return "UPDATE entries SET status = 'POSTED' WHERE id = " + id(entry);
       },
       "entry_unbalanced", ErrorKind::Integrity},
      {"reopen without a snapshot",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET status = 'DRAFT' WHERE id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "revision_snapshot_missing", ErrorKind::Integrity},
      {"change a posted entry's description",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET description = 'başka' WHERE id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "entry_frozen", ErrorKind::Integrity},
      {"raise a posted entry's revision",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET revision = 2 WHERE id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "entry_frozen", ErrorKind::Integrity},
      {"add a line to a posted entry",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         return line_insert(l.book, entry, l.cash, 5, "TRY");
       },
       "entry_frozen", ErrorKind::Integrity},
      {"change a posted line's amount",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         return "UPDATE entry_lines SET amount = 600 WHERE entry_id = " + id(entry) + " AND line_no = 1";
       },
       "entry_frozen", ErrorKind::Integrity},
      {"change a voided line's memo",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         must(c, "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = ?1", {entry});
         return "UPDATE entry_lines SET memo = 'not' WHERE entry_id = " + id(entry);
       },
       "entry_frozen", ErrorKind::Integrity},
      {"delete a posted line",
       [](Connection& c, const Ledger& l) {
         return "DELETE FROM entry_lines WHERE entry_id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "entry_frozen", ErrorKind::Integrity},
      {"USD line on a USD account without a foreign amount",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.usd_bank, -3500, "USD");
       },
       "entry_currency_violation", ErrorKind::Integrity},
      {"TRY line on a USD account",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.usd_bank, -3500, "TRY");
       },
       "entry_currency_violation", ErrorKind::Integrity},
      {"TRY line with a foreign amount in a TRY book",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.cash, -3500, "TRY", "2026-02-01", ", foreign_amount, rate_micro",
                            ", -100, 35000000");
       },
       "entry_currency_violation", ErrorKind::Integrity},
      {"INCOME line on a credit card",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "INCOME", "2026-02-01");
         return line_insert(l.book, entry, l.card, 100, "TRY");
       },
       "entry_kind_violation", ErrorKind::Integrity},
      {"line on an archived account",
       [](Connection& c, const Ledger& l) {
         must(c, "UPDATE accounts SET archived_at = 'x' WHERE id = ?1", {l.cash});
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.cash, -100, "TRY");
       },
       "account_archived", ErrorKind::BusinessRule},
      {"currency of an account with only draft lines",
       [](Connection& c, const Ledger& l) {
         add_line(c, add_draft(c, l.book, "EXPENSE", "2026-02-01"), 1, l.bank, -100);
         return "UPDATE accounts SET currency = 'EUR' WHERE id = " + id(l.bank);
       },
       "account_in_use", ErrorKind::BusinessRule},
      {"subtype of an account with posted lines",
       [](Connection& c, const Ledger& l) {
         l.expense_entry(c, "2026-02-01", 500);
         return "UPDATE accounts SET subtype = 'BANK' WHERE id = " + id(l.cash);
       },
       "account_in_use", ErrorKind::BusinessRule},
      {"delete a system account",
       [](Connection&, const Ledger& l) { return "DELETE FROM accounts WHERE id = " + id(l.opening); },
       "system_account", ErrorKind::BusinessRule},
      {"link two INTERBOOK entries of one book",
       [](Connection& c, const Ledger& l) {
         const auto equity = add_account(c, l.book, "EQUITY", "INTERBOOK", "Defterler arası");
         return link(interbook_entry(c, l.book, l.cash, equity, 100), interbook_entry(c, l.book, l.cash, equity, -100));
       },
       "interbook_invalid_pair", ErrorKind::Integrity},
      {"link an expense as a transfer between books",
       [](Connection& c, const Ledger& l) {
         const auto other = add_book(c, "İş");
         const auto equity = add_account(c, other, "EQUITY", "INTERBOOK", "Defterler arası");
         const auto cash = add_account(c, other, "ASSET", "CASH", "Kasa");
         return link(l.expense_entry(c, "2026-02-01", 100), interbook_entry(c, other, cash, equity, -100));
       },
       "interbook_invalid_pair", ErrorKind::Integrity},
      {"link a real book with the demo book",
       [](Connection& c, const Ledger& l) {
         const auto equity = add_account(c, l.book, "EQUITY", "INTERBOOK", "Defterler arası");
         const auto demo = add_book(c, "Örnek defter", "TRY", 1);
         const auto demo_equity = add_account(c, demo, "EQUITY", "INTERBOOK", "Defterler arası");
         const auto demo_cash = add_account(c, demo, "ASSET", "CASH", "Kasa");
         return link(interbook_entry(c, l.book, l.cash, equity, 100),
                     interbook_entry(c, demo, demo_cash, demo_equity, -100));
       },
       "sample_book_isolated", ErrorKind::BusinessRule},
      {"insert an entry into a book being deleted",
       [](Connection& c, const Ledger& l) {
         must(c, "UPDATE books SET deleting = 1 WHERE id = ?1", {l.book});
         return "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id(l.book) +
                ", '2026-02-01', 'EXPENSE', 'DRAFT', 'x', 'x')";
       },
       "book_is_being_deleted", ErrorKind::BusinessRule},
      {"update an audit row",
       [](Connection& c, const Ledger& l) {
         l.expense_entry(c, "2026-02-01", 500);
         return std::string("UPDATE audit_log SET reason = 'x'");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"delete an audit row of an ordinary book",
       [](Connection& c, const Ledger& l) {
         l.expense_entry(c, "2026-02-01", 500);
         return std::string("DELETE FROM audit_log");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"delete an application-wide audit row while a book is being deleted",
       [](Connection& c, const Ledger& l) {
         must(c, "INSERT INTO audit_log (book_id, at, entity, action) VALUES (NULL, 'x', 'book', 'DELETE')");
         must(c, "UPDATE books SET deleting = 1 WHERE id = ?1", {l.book});
         return std::string("DELETE FROM audit_log WHERE book_id IS NULL");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"update a snapshot",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
              {entry});
         return std::string("UPDATE entry_revisions SET reason = 'x'");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"delete a snapshot of an ordinary book",
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-01", 500);
         must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
              {entry});
         return std::string("DELETE FROM entry_revisions");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"update a link between books",
       [](Connection& c, const Ledger& l) {
         const auto equity = add_account(c, l.book, "EQUITY", "INTERBOOK", "Defterler arası");
         const auto other = add_book(c, "İş");
         const auto other_equity = add_account(c, other, "EQUITY", "INTERBOOK", "Defterler arası");
         const auto other_cash = add_account(c, other, "ASSET", "CASH", "Kasa");
         must(c, link(interbook_entry(c, l.book, l.cash, equity, 100),
                      interbook_entry(c, other, other_cash, other_equity, -100)));
         return std::string("UPDATE interbook_transfers SET created_at = 'x'");
       },
       "history_is_append_only", ErrorKind::Integrity},
      {"insert a line already marked posted",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.cash, -100, "TRY", "2026-02-01", ", posted", ", 1");
       },
       "line_mirror_mismatch", ErrorKind::Integrity},
      {"insert a line dated unlike its entry",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         return line_insert(l.book, entry, l.cash, -100, "TRY", "2026-02-02");
       },
       "line_mirror_mismatch", ErrorKind::Integrity},
      {"clear a posted line's mirror flag",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entry_lines SET posted = 0 WHERE entry_id = " + id(l.expense_entry(c, "2026-02-01", 500));
       },
       "line_mirror_mismatch", ErrorKind::Integrity},
      {"redate a draft's line",
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-01");
         add_line(c, entry, 1, l.cash, -100);
         return "UPDATE entry_lines SET entry_date = '2026-02-05' WHERE entry_id = " + id(entry);
       },
       "line_mirror_mismatch", ErrorKind::Integrity},
  };
  return cases;
}

TEST(LedgerTriggers, EachRefusalAbortsWithItsCodeAndMapsToItsKind) {
  for (const RefusalCase& c : refusal_cases()) {
    SCOPED_TRACE(c.name);
    FreshDatabase fresh;
    const Ledger ledger = Ledger::make(fresh.db);
    const std::string sql = c.setup(fresh.db, ledger);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto done = fresh.db.exec_unmapped(sql);
    ASSERT_FALSE(done.has_value()) << sql;
    // A trigger's abort carries the code alone, which is what the mapping looks for.
    EXPECT_EQ(done.error().message, c.code);
    const AppError mapped = map_sqlite_error(done.error());
    EXPECT_EQ(mapped.code, c.code);
    EXPECT_EQ(mapped.kind, c.kind);
    EXPECT_TRUE(mapped.params.empty());
  }
}

TEST(LedgerTriggers, EveryTriggerCodeIsReachedByADirectWrite) {
  const std::vector<std::string> codes = {
      "period_locked", "account_archived", "account_in_use", "system_account", "sample_book_isolated",
      "book_is_being_deleted", "entry_must_start_as_draft", "entry_cannot_be_deleted", "entry_book_is_fixed",
      "invalid_status_transition", "entry_too_few_lines", "entry_unbalanced", "revision_snapshot_missing",
      "entry_frozen", "entry_currency_violation", "entry_kind_violation", "interbook_invalid_pair",
      "history_is_append_only", "line_mirror_mismatch"};
  for (const std::string& code : codes) {
    bool found = false;
    for (const RefusalCase& c : refusal_cases()) found = found || code == c.code;
    EXPECT_TRUE(found) << code;
  }
}

TEST(LedgerTriggers, RefusedPostingLeavesTheDraftUntouched) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  const auto entry = add_draft(fresh.db, l.book, "EXPENSE", "2026-02-01");
  add_line(fresh.db, entry, 1, l.expense, 100);
  add_line(fresh.db, entry, 2, l.cash, -90);
  auto posted = testing::run_sql(fresh.db, "UPDATE entries SET status = 'POSTED' WHERE id = ?1", {entry});
  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().code, "entry_unbalanced");
  EXPECT_EQ(text(fresh.db, "SELECT status FROM entries WHERE id = " + id(entry)), "DRAFT");
  EXPECT_EQ(count(fresh.db, "SELECT COUNT(*) FROM entry_lines WHERE posted = 1"), 0);
  EXPECT_EQ(count(fresh.db, "SELECT COUNT(*) FROM audit_log"), 0);
}

TEST(LedgerTriggers, LockRefusesTheLockDateButNotTheDayAfter) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  lock_book(fresh.db, l, "2026-03-31");
  auto on_lock = testing::run_sql(
      fresh.db, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (?1, ?2, 'EXPENSE', 'DRAFT', 'x', 'x')",
      {l.book, std::string("2026-03-31")});
  ASSERT_FALSE(on_lock.has_value());
  EXPECT_EQ(on_lock.error().code, "period_locked");
  EXPECT_EQ(on_lock.error().kind, ErrorKind::BusinessRule);
  l.expense_entry(fresh.db, "2026-04-01", 100);
  EXPECT_EQ(count(fresh.db, "SELECT COUNT(*) FROM entries WHERE status = 'POSTED'"), 1);
}

TEST(LedgerTriggers, StatusChangesMirrorOntoLinesAndWriteAuditRows) {
  FreshDatabase fresh;
  Connection& c = fresh.db;
  // The audit rows are written with json_object under the application's own settings.
  ASSERT_EQ(count(c, "PRAGMA trusted_schema"), 0);
  const Ledger l = Ledger::make(c);
  const auto entry = l.expense_entry(c, "2026-02-01", 500);
  const std::string lines = "SELECT COUNT(*) FROM entry_lines WHERE posted = 1 AND entry_id = " + id(entry);
  EXPECT_EQ(count(c, lines), 2);

  must(c, "UPDATE entries SET status = 'VOID', voided_at = 'x', void_reason = 'yanlış' WHERE id = ?1", {entry});
  EXPECT_EQ(count(c, lines), 0);
  must(c, "UPDATE entries SET status = 'POSTED', voided_at = NULL WHERE id = ?1", {entry});
  EXPECT_EQ(count(c, lines), 2);
  must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
       {entry});
  must(c, "UPDATE entries SET status = 'DRAFT', void_reason = 'düzeltme' WHERE id = ?1", {entry});
  EXPECT_EQ(count(c, lines), 0);
  must(c, "UPDATE entries SET revision = 2, date = '2026-02-03' WHERE id = ?1", {entry});
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM entry_lines WHERE entry_date = '2026-02-03'"), 2);
  post(c, entry);

  struct Row {
    std::string action, before, after, reason;
  };
  const std::vector<Row> want = {
      {"CREATE", R"({"status":"DRAFT","revision":1})", R"({"status":"POSTED","revision":1})", "<NULL>"},
      {"VOID", R"({"status":"POSTED","revision":1})", R"({"status":"VOID","revision":1})", "yanlış"},
      {"RESTORE", R"({"status":"VOID","revision":1})", R"({"status":"POSTED","revision":1})", "yanlış"},
      {"REOPEN", R"({"status":"POSTED","revision":1})", R"({"status":"DRAFT","revision":1})", "düzeltme"},
      {"UPDATE", R"({"status":"DRAFT","revision":2})", R"({"status":"POSTED","revision":2})", "düzeltme"},
  };
  ASSERT_EQ(count(c, "SELECT COUNT(*) FROM audit_log"), static_cast<std::int64_t>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].action);
    const std::string row = " FROM audit_log WHERE id = " + id(static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(text(c, "SELECT action" + row), want[i].action);
    EXPECT_EQ(text(c, "SELECT before_json" + row), want[i].before);
    EXPECT_EQ(text(c, "SELECT after_json" + row), want[i].after);
    EXPECT_EQ(text(c, "SELECT reason" + row), want[i].reason);
    EXPECT_EQ(text(c, "SELECT entity || ':' || entity_id || ':' || book_id" + row), "entry:" + id(entry) + ":" + id(l.book));
    EXPECT_EQ(count(c, "SELECT at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z'" + row), 1);
  }
}

TEST(LedgerTriggers, PostedEntryKeepsItsContentButNotItsBookkeepingColumns) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  const auto entry = l.expense_entry(fresh.db, "2026-02-01", 500);
  must(fresh.db, "UPDATE entries SET search_text = 'market', updated_at = 'y' WHERE id = ?1", {entry});
  must(fresh.db, "UPDATE accounts SET name = 'Cüzdan' WHERE id = ?1", {l.cash});
  EXPECT_EQ(text(fresh.db, "SELECT search_text FROM entries WHERE id = " + id(entry)), "market");
}

TEST(LedgerTriggers, LockDateChangesAreAudited) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  struct Step {
    const char* lock_date;  // nullptr clears the lock
    const char* action;     // nullptr: no audit row
  };
  const std::vector<Step> steps = {
      {"2026-03-31", "LOCK"}, {"2026-01-31", "UNLOCK"}, {"2026-06-30", "LOCK"},
      {"2026-06-30", nullptr}, {nullptr, "UNLOCK"}, {nullptr, nullptr},
  };
  std::int64_t rows = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.lock_date ? step.lock_date : "NULL");
    if (step.lock_date) {
      must(fresh.db, "UPDATE books SET lock_date = ?1 WHERE id = ?2", {std::string(step.lock_date), l.book});
    } else {
      must(fresh.db, "UPDATE books SET lock_date = NULL WHERE id = ?1", {l.book});
    }
    if (step.action) ++rows;
    ASSERT_EQ(count(fresh.db, "SELECT COUNT(*) FROM audit_log"), rows);
    if (step.action) {
      EXPECT_EQ(text(fresh.db, "SELECT action FROM audit_log ORDER BY id DESC LIMIT 1"), step.action);
    }
  }
  const std::string last = " FROM audit_log ORDER BY id DESC LIMIT 1";
  EXPECT_EQ(text(fresh.db, "SELECT before_json" + last), R"({"lock_date":"2026-06-30"})");
  EXPECT_EQ(text(fresh.db, "SELECT after_json" + last), R"({"lock_date":null})");
  EXPECT_EQ(text(fresh.db, "SELECT entity || ':' || entity_id" + last), "book:" + id(l.book));
  EXPECT_EQ(text(fresh.db, "SELECT reason" + last), "<NULL>");
}

// Deletes a whole book in the order the book repository does, protected rows included.
Status delete_book_rows(Connection& c, std::int64_t book) {
  const std::string b = id(book);
  return c.exec("DELETE FROM entry_revisions WHERE entry_id IN (SELECT id FROM entries WHERE book_id = " + b + ");"
                "DELETE FROM entry_lines WHERE book_id = " + b + ";"
                "DELETE FROM entries WHERE book_id = " + b + ";"
                "DELETE FROM accounts WHERE book_id = " + b + ";"
                "DELETE FROM audit_log WHERE book_id = " + b + ";"
                "DELETE FROM books WHERE id = " + b + ";");
}

TEST(LedgerTriggers, OnlyABookMarkedForDeletionLosesItsProtectedRows) {
  FreshDatabase fresh;
  Connection& c = fresh.db;
  struct Book {
    Ledger ledger;
    std::int64_t locked_draft = 0;
    std::int64_t open_posted = 0;
  };
  std::vector<Book> books;
  for (const char* name : {"Eski", "Yeni"}) {
    Book b{Ledger::make(c, name)};
    const Ledger& l = b.ledger;
    const auto voided = l.expense_entry(c, "2026-02-01", 500);
    must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
         {voided});
    must(c, "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = ?1", {voided});
    b.locked_draft = add_draft(c, l.book, "EXPENSE", "2026-02-02");
    b.open_posted = l.expense_entry(c, "2026-02-10", 700);
    must(c, "UPDATE books SET lock_date = '2026-02-05' WHERE id = ?1", {l.book});
    books.push_back(b);
  }
  must(c, "INSERT INTO audit_log (book_id, at, entity, action) VALUES (NULL, 'x', 'book', 'DELETE')");

  const Ledger& doomed = books[0].ledger;
  must(c, "UPDATE books SET deleting = 1 WHERE id = ?1", {doomed.book});
  auto deleted = delete_book_rows(c, doomed.book);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().one_line();
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books"), 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM audit_log WHERE book_id IS NULL"), 1);

  // The same statements in a book not marked stop at its protected rows.
  const Book& kept = books[1];
  const std::string k = id(kept.ledger.book);
  struct Attempt {
    std::string sql;
    const char* code;
  };
  const std::vector<Attempt> attempts = {
      {"DELETE FROM entry_revisions WHERE entry_id IN (SELECT id FROM entries WHERE book_id = " + k + ")",
       "history_is_append_only"},
      {"DELETE FROM entry_lines WHERE book_id = " + k, "entry_frozen"},
      {"DELETE FROM entries WHERE id = " + id(kept.open_posted), "entry_cannot_be_deleted"},
      {"DELETE FROM entries WHERE id = " + id(kept.locked_draft), "period_locked"},
      {"DELETE FROM accounts WHERE id = " + id(kept.ledger.opening), "system_account"},
      {"DELETE FROM audit_log WHERE book_id = " + k, "history_is_append_only"},
      {"DELETE FROM audit_log WHERE book_id IS NULL", "history_is_append_only"},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.sql);
    EXPECT_EQ(raw_failure(c, attempt.sql), attempt.code);
  }
}

TEST(LedgerTriggers, SnapshotWhoseEntryIsGoneStaysForever) {
  FreshDatabase fresh;
  Connection& c = fresh.db;
  const Ledger l = Ledger::make(c);
  const auto entry = l.expense_entry(c, "2026-02-01", 500);
  must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
       {entry});
  must(c, "UPDATE books SET deleting = 1 WHERE id = ?1", {l.book});
  // Only a file edited without foreign keys can lose an entry before its snapshots.
  ASSERT_TRUE(c.exec("PRAGMA foreign_keys = OFF").has_value());
  ASSERT_TRUE(c.exec("DELETE FROM entry_lines; DELETE FROM entries").has_value());
  ASSERT_TRUE(c.exec("PRAGMA foreign_keys = ON").has_value());
  EXPECT_EQ(raw_failure(c, "DELETE FROM entry_revisions"), "history_is_append_only");
}

}  // namespace
}  // namespace ov
