// Tests of the quick and full integrity checks on databases damaged on purpose,
// one problem at a time and all at once.
#include "storage/integrity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/storage/ledger_fixture.h"

namespace ov {
namespace {

using testing::add_account;
using testing::add_book;
using testing::add_draft;
using testing::add_line;
using testing::FreshDatabase;
using testing::Ledger;
using testing::must;
using testing::post;
using testing::TempDir;

void exec_ok(Connection& c, std::string_view sql) {
  auto done = c.exec(sql);
  ASSERT_TRUE(done.has_value()) << sql << ": " << done.error().one_line();
}

std::int64_t interbook_half(Connection& c, std::int64_t book, std::int64_t amount) {
  // Named by the amount, so that one book can hold several transfers.
  const std::string suffix = " " + std::to_string(amount);
  const auto cash = add_account(c, book, "ASSET", "CASH", "Aktarım kasası" + suffix);
  const auto equity = add_account(c, book, "EQUITY", "INTERBOOK", "Defterler arası" + suffix);
  const auto entry = add_draft(c, book, "INTERBOOK", "2026-02-01");
  add_line(c, entry, 1, cash, amount);
  add_line(c, entry, 2, equity, -amount);
  post(c, entry);
  return entry;
}

struct Damage {
  const char* code;
  bool seen_by_quick_check;
  bool blocks_later_lines;  // after it, the fixture's accounts take no new lines
  // Breaks the database in one way; the schema's own guards are lifted where they stand in the way.
  std::function<void(Connection&, const Ledger&)> apply;
};

// In the order of the checks.
const std::vector<Damage>& damages() {
  static const std::vector<Damage> list = {
      {"sqlite_integrity_check_failed", true, false,
       [](Connection& c, const Ledger&) {
         exec_ok(c, "PRAGMA ignore_check_constraints = ON;"
                    " UPDATE currencies SET minor_digits = 9 WHERE code = 'GBP';"
                    " PRAGMA ignore_check_constraints = OFF");
       }},
      {"foreign_key_violations", false, false,
       [](Connection& c, const Ledger&) {
         exec_ok(c, "PRAGMA foreign_keys = OFF;"
                    " INSERT INTO book_settings (book_id, key, value) VALUES (99, 'menu', '1');"
                    " PRAGMA foreign_keys = ON");
       }},
      {"unbalanced_entries", false, false,
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-03", 800);
         exec_ok(c, "DROP TRIGGER lines_update_only_in_draft");
         must(c, "UPDATE entry_lines SET amount = amount + 1 WHERE entry_id = ?1 AND line_no = 1", {entry});
       }},
      {"leftover_drafts", true, false,
       [](Connection& c, const Ledger& l) { add_draft(c, l.book, "EXPENSE", "2026-02-04"); }},
      {"cross_book_or_currency_lines", false, true,
       [](Connection& c, const Ledger& l) {
         exec_ok(c, "DROP TRIGGER accounts_identity_is_fixed");
         must(c, "UPDATE accounts SET currency = 'EUR' WHERE id = ?1", {l.cash});
       }},
      {"entry_kind_violations", false, true,
       [](Connection& c, const Ledger&) {
         exec_ok(c, "DELETE FROM entry_kind_rules WHERE kind = 'EXPENSE' AND subtype = 'EXPENSE_CATEGORY'");
       }},
      {"interbook_mismatch", false, false,
       [](Connection& c, const Ledger& l) {
         const auto out = interbook_half(c, l.book, -10000);
         const auto in = interbook_half(c, add_book(c, "İş"), 9000);
         must(c, "INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (?1, ?2, 'x')",
              {out, in});
       }},
      {"non_integer_columns", false, false,
       [](Connection& c, const Ledger&) { exec_ok(c, "CREATE TABLE notes (weight REAL)"); }},
      {"missing_revision_history", false, false,
       [](Connection& c, const Ledger& l) {
         const auto entry = add_draft(c, l.book, "EXPENSE", "2026-02-05", 3);
         add_line(c, entry, 1, l.expense, 300);
         add_line(c, entry, 2, l.bank, -300);
         post(c, entry);
         must(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (?1, 1, '{}', 'x')",
              {entry});
       }},
      {"line_mirror_mismatch", false, false,
       [](Connection& c, const Ledger& l) {
         const auto entry = l.expense_entry(c, "2026-02-06", 400);
         exec_ok(c, "DROP TRIGGER lines_mirror_on_update");
         must(c, "UPDATE entry_lines SET entry_date = '2026-01-06' WHERE entry_id = ?1 AND line_no = 2", {entry});
       }},
  };
  return list;
}

// A sound ledger with a posted, a voided and a restored entry, and a transfer between books.
Ledger sound_ledger(Connection& c) {
  const Ledger l = Ledger::make(c);
  l.expense_entry(c, "2026-02-01", 500);
  const auto voided = l.expense_entry(c, "2026-02-02", 700);
  must(c, "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = ?1", {voided});
  const auto out = interbook_half(c, l.book, -2500);
  const auto in = interbook_half(c, add_book(c, "Tatil"), 2500);
  must(c, "INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (?1, ?2, 'x')", {out, in});
  return l;
}

TEST(IntegrityChecks, SoundDatabaseHasNoProblems) {
  FreshDatabase fresh;
  EXPECT_EQ(quick_check(fresh.db), ProblemList{});
  EXPECT_EQ(collect_integrity_problems(fresh.db), ProblemList{});
  sound_ledger(fresh.db);
  EXPECT_EQ(quick_check(fresh.db), ProblemList{});
  EXPECT_EQ(collect_integrity_problems(fresh.db), ProblemList{});
  EXPECT_TRUE(quick_check_database(fresh.db).has_value());
  EXPECT_TRUE(full_check_database(fresh.db).has_value());
}

TEST(IntegrityChecks, EachDamageIsNamedByItsCode) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.code);
    FreshDatabase fresh;
    const Ledger l = sound_ledger(fresh.db);
    damage.apply(fresh.db, l);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(collect_integrity_problems(fresh.db), ProblemList{damage.code});
    EXPECT_EQ(collect_integrity_problems(fresh.db, fresh.dir / "orvanta.db"), ProblemList{damage.code});
    EXPECT_EQ(quick_check(fresh.db), damage.seen_by_quick_check ? ProblemList{damage.code} : ProblemList{});

    auto full = full_check_database(fresh.db);
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().code, "database_integrity_failed");
    EXPECT_EQ(full.error().kind, ErrorKind::Integrity);
    EXPECT_EQ(full.error().params, (std::map<std::string, std::string>{{"problems", damage.code}}));
    EXPECT_EQ(quick_check_database(fresh.db).has_value(), !damage.seen_by_quick_check);
  }
}

TEST(IntegrityChecks, EveryProblemAtOnceComesInCheckOrder) {
  FreshDatabase fresh;
  const Ledger l = sound_ledger(fresh.db);
  ProblemList all;
  ProblemList quick;
  std::string joined;
  for (bool late : {false, true}) {
    for (const Damage& damage : damages()) {
      if (damage.blocks_later_lines == late) damage.apply(fresh.db, l);
    }
  }
  for (const Damage& damage : damages()) {
    all.emplace_back(damage.code);
    if (damage.seen_by_quick_check) quick.emplace_back(damage.code);
    joined += (joined.empty() ? "" : ",") + std::string(damage.code);
  }
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(collect_integrity_problems(fresh.db), all);
  // Checked on several connections at once, the list is the same and in the same order.
  EXPECT_EQ(collect_integrity_problems(fresh.db, fresh.dir / "orvanta.db"), all);
  EXPECT_EQ(quick_check(fresh.db), quick);
  auto full = full_check_database(fresh.db);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().params.at("problems"), joined);
  auto brief = quick_check_database(fresh.db);
  ASSERT_FALSE(brief.has_value());
  EXPECT_EQ(brief.error().params.at("problems"), "sqlite_integrity_check_failed,leftover_drafts");
}

TEST(IntegrityChecks, OneDraftFailsTheQuickCheck) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  add_draft(fresh.db, l.book, "EXPENSE", "2026-02-01");
  auto checked = quick_check_database(fresh.db);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().code, "database_integrity_failed");
  EXPECT_EQ(checked.error().params, (std::map<std::string, std::string>{{"problems", "leftover_drafts"}}));
}

TEST(IntegrityChecks, CheckDatabaseJoinsTheCodesWithCommas) {
  EXPECT_TRUE(check_database({}).has_value());
  auto two = check_database({"unbalanced_entries", "leftover_drafts"});
  ASSERT_FALSE(two.has_value());
  EXPECT_EQ(two.error().code, "database_integrity_failed");
  EXPECT_EQ(two.error().message_key, "errors.database_integrity_failed");
  EXPECT_EQ(two.error().params, (std::map<std::string, std::string>{{"problems", "unbalanced_entries,leftover_drafts"}}));
}

TEST(IntegrityChecks, AFailedQueryIsAnErrorNotAList) {
  // A file without the ledger's tables: the structural check passes, the first ledger query fails.
  TempDir dir;
  Connection c = testing::open_ok(dir / "empty.db");
  auto quick = quick_check(c);
  ASSERT_FALSE(quick.has_value());
  EXPECT_EQ(quick.error().code, "database_error");
  auto full = full_check_database(c);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().code, "database_error");
  auto parallel = collect_integrity_problems(c, dir / "empty.db");
  ASSERT_FALSE(parallel.has_value());
  EXPECT_EQ(parallel.error().code, "database_error");
  // A file the other connections cannot open is checked on the one given.
  EXPECT_FALSE(collect_integrity_problems(c, dir / "yok" / "empty.db").has_value());
}

}  // namespace
}  // namespace ov
