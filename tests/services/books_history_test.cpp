// History, cancelled entries, the period lock, the data check and demo
// books on a real database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/books.h"
#include "services/ledger/demo.h"
#include "services/ledger/history.h"
#include "services/ledger/period_lock.h"
#include "services/ledger/posting.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::post_test_expense;
using testing::query_int;
using testing::query_text;

class HistoryTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);
};

TEST_F(HistoryTest, EntryTimelineShowsCreationEditsWithChangesAndCancellation) {
  const std::int64_t entry = post_test_expense(c, book, "2026-02-01", 1000);
  EntryDraft changed = testing::two_line_draft(EntryKind::Expense, date_of("2026-02-03"), book.expense, book.bank, 2500);
  changed.description = "market";
  ASSERT_TRUE(revise_entry(c, book.id, entry, changed, std::string_view("düzeltme")).has_value());
  ASSERT_TRUE(void_entry(c, book.id, entry, "iptal").has_value());
  ASSERT_TRUE(restore_entry(c, book.id, entry).has_value());

  auto items = load_entry_history(c, book.id, entry);
  ASSERT_TRUE(items.has_value()) << items.error().one_line();
  std::vector<std::string> actions;
  for (const HistoryItem& item : *items) actions.push_back(item.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"created", "edited", "cancelled", "restored"}));
  const HistoryItem& created = (*items)[0];
  EXPECT_EQ(created.amount, 1000);
  EXPECT_EQ(created.account, "Kasa");
  EXPECT_EQ(created.category, "Market");
  const HistoryItem& edited = (*items)[1];
  EXPECT_EQ(edited.changes,
            (std::vector<HistoryChange>{{"date", "2026-02-01", "2026-02-03"},
                                        {"amount", "1000", "2500"},
                                        {"description", std::nullopt, "market"},
                                        {"account", "Kasa", "Banka"}}));
  EXPECT_EQ(load_entry_history(c, book.id, 9999).error().code, "entry_not_found");
  const FixtureBook other = create_fixture_book(c, "Diğer");
  EXPECT_EQ(load_entry_history(c, other.id, entry).error().code, "entry_not_found");
}

TEST_F(HistoryTest, BookHistoryGroupsPagesAndLocks) {
  for (int i = 0; i < 3; ++i) post_test_expense(c, book, "2026-02-01", 100 + i);
  ASSERT_TRUE(set_period_lock(c, book.id, date_of("2026-01-31"), date_of("2026-03-01")).has_value());
  ASSERT_TRUE(set_period_lock(c, book.id, std::nullopt, date_of("2026-03-01")).has_value());
  exec_or_throw(c, "INSERT INTO import_batches (book_id, file_name, file_hash, row_count, income_total, "
                   "expense_total, created_at) VALUES (" + std::to_string(book.id) +
                       ", 'ocak.xlsx', '" + std::string(64, 'a') + "', 12, 0, 0, 'x')");
  exec_or_throw(c, "INSERT INTO audit_log (book_id, at, entity, entity_id, action, reason) VALUES (" +
                       std::to_string(book.id) + ", 'x', 'import_batch', " + std::to_string(c.last_insert_rowid()) +
                       ", 'IMPORT', 'ocak.xlsx')");

  struct Case {
    std::string group;
    std::int64_t count;
  };
  const Case cases[] = {{"all", 6}, {"created", 3}, {"edited", 0}, {"cancelled", 0}, {"imports", 1}, {"locks", 2}};
  for (const Case& k : cases) {
    auto page = load_history(c, book.id, k.group, -5);
    ASSERT_TRUE(page.has_value()) << k.group;
    EXPECT_EQ(page->count, k.count) << k.group;
    EXPECT_EQ(static_cast<std::int64_t>(page->items.size()), k.count) << k.group;
  }
  auto all = load_history(c, book.id, "all", 0).value();
  EXPECT_EQ(all.items[0].action, "imported");
  EXPECT_EQ(all.items[0].file_name, "ocak.xlsx");
  EXPECT_EQ(all.items[0].rows, 12);
  EXPECT_EQ(all.items[1].action, "unlocked");
  EXPECT_EQ(all.items[1].changes, (std::vector<HistoryChange>{{"lockDate", "2026-01-31", std::nullopt}}));
  EXPECT_EQ(all.items[2].action, "locked");
  EXPECT_GT(all.items[3].id, all.items[4].id);
  auto past_end = load_history(c, book.id, "all", 6).value();
  EXPECT_TRUE(past_end.items.empty());
  EXPECT_EQ(past_end.count, 6);
  EXPECT_EQ(load_history(c, book.id, "Locks", 0).error().code, "invalid_history_filter");
  EXPECT_EQ(load_history(c, 999, "all", 0).error().code, "not_found");
}

TEST_F(HistoryTest, CancelledEntriesNewestFirstWithNamesAndLockFlags) {
  const std::int64_t on_lock = post_test_expense(c, book, "2026-01-31", 1000);
  const std::int64_t after_lock = post_test_expense(c, book, "2026-02-01", 2000);
  post_test_expense(c, book, "2026-02-02", 3000);
  ASSERT_TRUE(void_entry(c, book.id, on_lock, "x").has_value());
  ASSERT_TRUE(void_entry(c, book.id, after_lock, "x").has_value());
  exec_or_throw(c, "UPDATE books SET lock_date = '2026-01-31' WHERE id = " + std::to_string(book.id));

  auto page = load_cancelled_entries(c, book.id, -5);
  ASSERT_TRUE(page.has_value()) << page.error().one_line();
  EXPECT_EQ(page->count, 2);
  ASSERT_EQ(page->rows.size(), 2u);
  EXPECT_EQ(page->rows[0].id, after_lock);  // same cancel second: the higher id first
  EXPECT_FALSE(page->rows[0].locked);
  EXPECT_TRUE(page->rows[1].locked);
  EXPECT_EQ(page->rows[1].amount, 1000);
  EXPECT_EQ(page->rows[1].account, "Kasa");
  EXPECT_EQ(page->rows[1].category, "Market");
  EXPECT_FALSE(page->rows[1].description.has_value());
  EXPECT_EQ(load_cancelled_entries(c, book.id, 2).value().rows.size(), 0u);
  EXPECT_EQ(load_cancelled_entries(c, 999, 0).error().code, "not_found");
}

TEST_F(HistoryTest, CancelledEntryWithoutCategoryAndRepeatedAccounts) {
  EntryDraft transfer = testing::two_line_draft(EntryKind::Transfer, date_of("2026-02-01"), book.bank, book.cash, 500);
  transfer.lines.push_back(transfer.lines[1]);
  transfer.lines[1].amount = -200;
  transfer.lines[2].amount = -300;
  transfer.description = "  ";
  const std::int64_t entry = testing::post_test_entry(c, book.id, transfer);
  ASSERT_TRUE(void_entry(c, book.id, entry, "x").has_value());
  const auto row = load_cancelled_entries(c, book.id, 0).value().rows.at(0);
  EXPECT_EQ(row.account, "Banka, Kasa");
  EXPECT_FALSE(row.category.has_value());
  EXPECT_FALSE(row.description.has_value());
  EXPECT_EQ(row.amount, 500);
}

TEST_F(HistoryTest, PeriodLockCountsNonDraftEntriesAndRefusesTheFuture) {
  EXPECT_EQ(load_period_lock(c, book.id).value(), (PeriodLock{std::nullopt, 0}));
  const std::int64_t voided = post_test_expense(c, book, "2026-01-10", 100);
  post_test_expense(c, book, "2026-01-31", 100);
  post_test_expense(c, book, "2026-02-01", 100);
  ASSERT_TRUE(void_entry(c, book.id, voided, "x").has_value());
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" +
                       std::to_string(book.id) + ", '2026-01-05', 'EXPENSE', 'DRAFT', 'x', 'x')");

  const std::int64_t audit = query_int(c, "SELECT COUNT(*) FROM audit_log");
  EXPECT_EQ(set_period_lock(c, book.id, std::nullopt, date_of("2026-03-01")).value(), (PeriodLock{std::nullopt, 0}));
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM audit_log"), audit);

  auto set = set_period_lock(c, book.id, date_of("2026-01-31"), date_of("2026-01-31"));
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->locked_entries, 2);
  EXPECT_EQ(set_period_lock(c, book.id, date_of("2026-02-01"), date_of("2026-01-31")).error().code,
            "lock_date_in_future");
  EXPECT_EQ(date_text(*load_period_lock(c, book.id).value().lock_date), "2026-01-31");
  EXPECT_EQ(set_period_lock(c, 999, std::nullopt, date_of("2026-01-31")).error().code, "not_found");
  EXPECT_EQ(load_period_lock(c, 999).error().code, "not_found");
}

TEST_F(HistoryTest, DataCheckOnASoundAndABrokenDatabase) {
  post_test_expense(c, book, "2026-02-01", 100);
  auto sound = run_data_check(c);
  ASSERT_TRUE(sound.has_value());
  EXPECT_TRUE(sound->ok);
  EXPECT_TRUE(sound->problems.empty());
  EXPECT_EQ(sound->entries, 1);
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" +
                       std::to_string(book.id) + ", '2026-01-05', 'EXPENSE', 'DRAFT', 'x', 'x')");
  auto broken = run_data_check(c).value();
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.problems, (std::vector<std::string>{"leftover_drafts"}));
}

class DemoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  Date today = date_of("2026-03-10");
};

TEST_F(DemoTest, EveryProfileMakesAnActiveSampleBookWithItsEntries) {
  for (const Profile& profile : profile_catalog().value()->profiles) {
    auto w = create_demo_book(c, profile.id, today);
    ASSERT_TRUE(w.has_value()) << profile.id << ": " << w.error().one_line();
    ASSERT_TRUE(w->active_book.has_value());
    const Book& book = *w->active_book;
    EXPECT_TRUE(book.is_sample);
    EXPECT_EQ(book.profiles, (std::vector<std::string>{profile.id}));
    const std::string id = std::to_string(book.id);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries WHERE kind IN ('INCOME', 'EXPENSE') AND book_id = " + id),
              static_cast<std::int64_t>(profile.demo_entries.size()));
    int oldest = 0;
    for (const DemoEntry& e : profile.demo_entries) oldest = std::max(oldest, e.days_ago);
    EXPECT_EQ(query_text(c, "SELECT MIN(date) FROM entries WHERE kind = 'OPENING' AND book_id = " + id),
              date_text(add_days(today, -(oldest + 1)).value()));
    EXPECT_EQ(get_setting(c, "active_book_id").value(), id);
    exec_or_throw(c, "UPDATE books SET deleting = 1 WHERE id = " + id);
    ASSERT_TRUE(delete_book_data(c, book.id).has_value());
  }
  EXPECT_TRUE(run_data_check(c).value().ok);
}

TEST_F(DemoTest, RefusesASecondSampleAndUnknownProfiles) {
  ASSERT_TRUE(create_demo_book(c, "farmer", today).has_value());
  exec_or_throw(c, "UPDATE books SET archived_at = 'x'");
  EXPECT_EQ(create_demo_book(c, "personal", today).error().code, "demo_exists");
  exec_or_throw(c, "UPDATE books SET deleting = 1");
  ASSERT_TRUE(delete_book_data(c, query_int(c, "SELECT id FROM books")).has_value());
  auto unknown = create_demo_book(c, "Farmer", today);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "unknown_profile");
  EXPECT_EQ(unknown.error().params.at("id"), "Farmer");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM books"), 0);
}

TEST_F(DemoTest, AFailedPostingLeavesNoSampleBook) {
  exec_or_throw(c, "CREATE TEMP TRIGGER fail_income BEFORE INSERT ON entries WHEN NEW.kind = 'INCOME' "
                   "BEGIN SELECT RAISE(ABORT, 'forced_failure'); END;");
  ASSERT_FALSE(create_demo_book(c, "personal", today).has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM books"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 0);
  EXPECT_FALSE(get_setting(c, "active_book_id").value().has_value());
}

}  // namespace
}  // namespace ov
