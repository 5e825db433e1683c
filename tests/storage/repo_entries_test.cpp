// Entry repository on a real database: posting drafts with their lines,
// reading them back, voiding and restoring, revisions, idempotency keys,
// an account's entries, audit rows, and stored texts that no longer parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/error.h"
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
using testing::file_time_of;
using testing::insert_test_account;
using testing::post_test_entry;
using testing::query_int;
using testing::query_text;
using testing::two_line_draft;

Line line_on(const AccountRef& account, Amount amount, std::optional<std::string> memo = std::nullopt) {
  Line line;
  line.account = account;
  line.amount = amount;
  line.memo = std::move(memo);
  return line;
}

std::string id_text(std::int64_t id) { return std::to_string(id); }

class EntryRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook b = create_fixture_book(c, "Ev");
  const FixedClock at_post{file_time_of("2026-03-01T09:00:00Z")};
  const FixedClock at_void{file_time_of("2026-03-02T10:30:00Z")};
  const FixedClock at_restore{file_time_of("2026-03-03T11:45:00Z")};

  std::int64_t post_expense(std::string_view date, Amount amount) {
    return post_test_entry(c, b.id, two_line_draft(EntryKind::Expense, date_of(date), b.expense, b.cash, amount));
  }
};

TEST_F(EntryRepoTest, PostingABalancedDraftWritesEntryLinesAndOneAuditRow) {
  const EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-14"), b.expense, b.cash, 12345);
  auto id = insert_entry(c, b.id, draft, "key-1", at_post);
  ASSERT_TRUE(id.has_value()) << id.error().one_line();
  const std::string e = id_text(*id);

  EXPECT_EQ(query_text(c, "SELECT status || '|' || revision || '|' || date || '|' || kind || '|' || created_at || '|' ||"
                          " updated_at || '|' || idempotency_key FROM entries WHERE id = " + e),
            "POSTED|1|2026-02-14|EXPENSE|2026-03-01T09:00:00Z|2026-03-01T09:00:00Z|key-1");
  EXPECT_EQ(query_text(c, "SELECT group_concat(line_no || ':' || posted || ':' || entry_date || ':' || amount || ':' ||"
                          " currency, ' ') FROM (SELECT * FROM entry_lines WHERE entry_id = " + e + " ORDER BY line_no)"),
            "1:1:2026-02-14:12345:TRY 2:1:2026-02-14:-12345:TRY");
  EXPECT_EQ(query_text(c, "SELECT group_concat(action) FROM audit_log WHERE entity = 'entry' AND entity_id = " + e),
            "CREATE");
}

TEST_F(EntryRepoTest, EveryDraftFieldReadsBackUnchanged) {
  exec_or_throw(c, "INSERT INTO parties (book_id, name, created_at) VALUES (" + id_text(b.id) + ", 'Ayşe', 'x')");
  const std::int64_t party = c.last_insert_rowid();
  exec_or_throw(c, "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" + id_text(b.id) +
                       ", 'FIELD', 'Tarla', 'x')");
  const std::int64_t activity = c.last_insert_rowid();
  const std::int64_t earlier = post_expense("2026-01-05", 100);

  EntryDraft draft;
  draft.kind = EntryKind::Expense;
  draft.date = date_of("2026-02-20");
  draft.description = "Gübre";
  draft.party_id = party;
  draft.related_entry_id = earlier;
  draft.document_no = "F-77";
  Line cost = line_on(b.expense, 10000, "çuval");
  cost.activity_id = activity;
  cost.quantity_micro = 2'500'000;
  cost.party_id = party;
  Line vat = line_on(b.vat_input, 2000);
  vat.tax = LineTax{.rate_micro = 200'000, .amount = 2000, .treatment = TaxTreatment::Deductible};
  Line paid = line_on(b.foreign_cash, -12000);
  paid.foreign_amount = -400;
  paid.rate_micro = 30'000'000;
  draft.lines = {cost, vat, paid};

  auto id = insert_entry(c, b.id, draft, std::nullopt);
  ASSERT_TRUE(id.has_value()) << id.error().one_line();
  EXPECT_EQ(query_text(c, "SELECT tax_treatment FROM entry_lines WHERE line_no = 2 AND entry_id = " + id_text(*id)),
            "DEDUCTIBLE");

  auto stored = load_entry(c, b.id, *id);
  ASSERT_TRUE(stored.has_value()) << stored.error().one_line();
  EXPECT_EQ(stored->draft(), draft);
  EXPECT_EQ(stored->id, *id);
  EXPECT_EQ(stored->book_id, b.id);
  EXPECT_EQ(stored->status, EntryStatus::Posted);
  EXPECT_EQ(stored->revision, 1);
}

TEST_F(EntryRepoTest, BrokenDraftsAreRefusedAndLeaveNothingInsideAUnitOfWork) {
  struct Case {
    const char* name;
    EntryKind kind;
    std::vector<Line> lines;
    const char* code;
  };
  const AccountRef other_books_cash = create_fixture_book(c, "Diğer").cash;
  const std::vector<Case> cases = {
      {"unbalanced", EntryKind::Expense, {line_on(b.expense, 100), line_on(b.cash, -90)}, "entry_unbalanced"},
      {"one line", EntryKind::Expense, {line_on(b.expense, 100)}, "entry_too_few_lines"},
      {"no lines", EntryKind::Expense, {}, "entry_too_few_lines"},
      {"zero amount", EntryKind::Expense, {line_on(b.expense, 0), line_on(b.cash, 0)}, "constraint_violation"},
      {"kind forbids the account", EntryKind::Income, {line_on(b.expense, 100), line_on(b.card, -100)}, "entry_kind_violation"},
      {"foreign account without foreign amount", EntryKind::Expense, {line_on(b.expense, 100), line_on(b.foreign_cash, -100)},
       "entry_currency_violation"},
      {"account of another book", EntryKind::Expense, {line_on(b.expense, 100), line_on(other_books_cash, -100)},
       "foreign_key_violation"},
  };
  for (const Case& k : cases) {
    EntryDraft draft;
    draft.kind = k.kind;
    draft.date = date_of("2026-02-01");
    draft.lines = k.lines;
    auto result = unit_of_work(c, [&] { return insert_entry(c, b.id, draft, "same-key"); });
    ASSERT_FALSE(result.has_value()) << k.name;
    EXPECT_EQ(result.error().code, k.code) << k.name;
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_lines"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM audit_log"), 0);
}

TEST_F(EntryRepoTest, ClockOutsideTheYearRangeFailsBeforeWriting) {
  const FixedClock late(testing::file_time_beyond_2999());
  const EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  auto posted = insert_entry(c, b.id, draft, std::nullopt, late);
  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error(), AppError::invalid_date());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 0);

  const std::int64_t id = post_expense("2026-02-01", 100);
  EXPECT_EQ(mark_entry_void(c, b.id, id, std::nullopt, late).error(), AppError::invalid_date());
  EXPECT_EQ(unvoid_entry(c, b.id, id, late).error(), AppError::invalid_date());
  EXPECT_EQ(insert_audit_log(c, b.id, "x", std::nullopt, "Y", std::nullopt, late).error(), AppError::invalid_date());
  EXPECT_EQ(query_text(c, "SELECT status FROM entries"), "POSTED");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM audit_log WHERE entity <> 'entry'"), 0);
}

TEST_F(EntryRepoTest, IdempotencyKeysAreUniquePerBook) {
  const FixtureBook other = create_fixture_book(c, "Diğer");
  const EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  auto first = insert_entry(c, b.id, draft, "k");
  ASSERT_TRUE(first.has_value());

  auto second = unit_of_work(c, [&] { return insert_entry(c, b.id, draft, "k"); });
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), AppError::business_rule("duplicate_request"));

  const EntryDraft other_draft =
      two_line_draft(EntryKind::Expense, date_of("2026-02-01"), other.expense, other.cash, 100);
  EXPECT_TRUE(insert_entry(c, other.id, other_draft, "k").has_value());
  EXPECT_TRUE(insert_entry(c, b.id, draft, std::nullopt).has_value());
  EXPECT_TRUE(insert_entry(c, b.id, draft, std::nullopt).has_value());
  // Keys compare exactly.
  EXPECT_TRUE(insert_entry(c, b.id, draft, "K").has_value());
}

TEST_F(EntryRepoTest, FindByIdempotencyKeyFindsEntriesOfAnyStatus) {
  const EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  const std::int64_t id = insert_entry(c, b.id, draft, "form-1").value();
  const FixtureBook other = create_fixture_book(c, "Diğer");

  EXPECT_EQ(find_entry_by_idempotency_key(c, b.id, "form-1").value(), id);
  EXPECT_EQ(find_entry_by_idempotency_key(c, b.id, "form-2").value(), std::nullopt);
  EXPECT_EQ(find_entry_by_idempotency_key(c, b.id, "FORM-1").value(), std::nullopt);
  EXPECT_EQ(find_entry_by_idempotency_key(c, other.id, "form-1").value(), std::nullopt);

  ASSERT_TRUE(mark_entry_void(c, b.id, id, std::nullopt).has_value());
  EXPECT_EQ(find_entry_by_idempotency_key(c, b.id, "form-1").value(), id);
}

TEST_F(EntryRepoTest, SearchTextJoinsDescriptionDocumentAndMemos) {
  struct Case {
    std::optional<std::string> description;
    std::optional<std::string> document_no;
    std::vector<std::optional<std::string>> memos;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Çiçek  Sepeti", std::nullopt, {"Fatura 12", std::nullopt}, "cicek sepeti fatura 12"},
      {std::nullopt, std::nullopt, {std::nullopt, std::nullopt}, ""},
      {std::nullopt, "F-1", {}, "f-1"},
      {"A", "", {"B"}, "a b"},
      {"", std::nullopt, {"Ödeme"}, "odeme"},
      {"Kira", "2026/3", {"Ocak", "ŞUBAT"}, "kira 2026/3 ocak subat"},
  };
  for (const Case& k : cases) {
    EntryDraft draft;
    for (const auto& memo : k.memos) draft.lines.push_back(line_on(b.cash, 1, memo));
    draft.description = k.description;
    draft.document_no = k.document_no;
    EXPECT_EQ(entry_search_text(draft), k.expected) << k.expected;
  }

  EntryDraft stored = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  stored.description = "Çiçek  Sepeti";
  stored.lines[0].memo = "Fatura 12";
  const std::int64_t id = post_test_entry(c, b.id, stored);
  EXPECT_EQ(query_text(c, "SELECT search_text FROM entries WHERE id = " + id_text(id)), "cicek sepeti fatura 12");
}

TEST_F(EntryRepoTest, VoidAndRestore) {
  const EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  const std::int64_t id = insert_entry(c, b.id, draft, std::nullopt, at_post).value();
  const std::string e = id_text(id);

  ASSERT_TRUE(mark_entry_void(c, b.id, id, "yanlış kayıt", at_void).has_value());
  EXPECT_EQ(query_text(c, "SELECT status || '|' || voided_at || '|' || void_reason || '|' || updated_at FROM entries"
                          " WHERE id = " + e),
            "VOID|2026-03-02T10:30:00Z|yanlış kayıt|2026-03-02T10:30:00Z");
  EXPECT_EQ(query_int(c, "SELECT SUM(posted) FROM entry_lines WHERE entry_id = " + e), 0);
  EXPECT_EQ(load_entry(c, b.id, id)->status, EntryStatus::Void);

  auto again = mark_entry_void(c, b.id, id, std::nullopt);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), AppError::business_rule("entry_not_editable"));

  ASSERT_TRUE(unvoid_entry(c, b.id, id, at_restore).has_value());
  EXPECT_EQ(query_text(c, "SELECT status || '|' || (voided_at IS NULL) || (void_reason IS NULL) || '|' || updated_at"
                          " FROM entries WHERE id = " + e),
            "POSTED|11|2026-03-03T11:45:00Z");
  EXPECT_EQ(query_int(c, "SELECT SUM(posted) FROM entry_lines WHERE entry_id = " + e), 2);

  auto restored_again = unvoid_entry(c, b.id, id);
  ASSERT_FALSE(restored_again.has_value());
  EXPECT_EQ(restored_again.error(), AppError::business_rule("entry_not_editable"));

  EXPECT_EQ(query_text(c, "SELECT group_concat(action || ':' || COALESCE(reason, '-'), ' ') FROM"
                          " (SELECT * FROM audit_log WHERE entity_id = " + e + " ORDER BY id)"),
            "CREATE:- VOID:yanlış kayıt RESTORE:-");
}

TEST_F(EntryRepoTest, VoidAndRestoreRefuseWhatIsNotThere) {
  const FixtureBook other = create_fixture_book(c, "Diğer");
  const std::int64_t id = post_expense("2026-02-01", 100);
  struct Case {
    const char* name;
    std::int64_t book;
    std::int64_t entry;
  };
  for (const Case& k : {Case{"another book", other.id, id}, Case{"no such entry", b.id, id + 50}}) {
    EXPECT_EQ(mark_entry_void(c, k.book, k.entry, std::nullopt).error(), AppError::business_rule("entry_not_found"))
        << k.name;
    EXPECT_EQ(unvoid_entry(c, k.book, k.entry).error(), AppError::business_rule("entry_not_found")) << k.name;
    EXPECT_EQ(load_entry(c, k.book, k.entry).error(), AppError::business_rule("entry_not_found")) << k.name;
  }
  EXPECT_EQ(query_text(c, "SELECT status FROM entries WHERE id = " + id_text(id)), "POSTED");

  // A draft is neither voidable nor restorable.
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id_text(b.id) +
                       ", '2026-02-02', 'EXPENSE', 'DRAFT', 'x', 'x')");
  const std::int64_t draft = c.last_insert_rowid();
  EXPECT_EQ(mark_entry_void(c, b.id, draft, std::nullopt).error(), AppError::business_rule("entry_not_editable"));
  EXPECT_EQ(unvoid_entry(c, b.id, draft).error(), AppError::business_rule("entry_not_editable"));
  auto loaded = load_entry(c, b.id, draft);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->status, EntryStatus::Draft);
  EXPECT_TRUE(loaded->lines.empty());
}

TEST_F(EntryRepoTest, PeriodLockFreezesVoidingAndRestoring) {
  const std::int64_t posted = post_expense("2026-01-10", 100);
  const std::int64_t voided = post_expense("2026-01-31", 200);
  const std::int64_t after_lock = post_expense("2026-02-01", 300);
  ASSERT_TRUE(mark_entry_void(c, b.id, voided, std::nullopt).has_value());
  exec_or_throw(c, "UPDATE books SET lock_date = '2026-01-31' WHERE id = " + id_text(b.id));

  EXPECT_EQ(mark_entry_void(c, b.id, posted, std::nullopt).error(), AppError::business_rule("period_locked"));
  EXPECT_EQ(unvoid_entry(c, b.id, voided).error(), AppError::business_rule("period_locked"));
  EXPECT_TRUE(mark_entry_void(c, b.id, after_lock, std::nullopt).has_value());

  auto locked_insert = insert_entry(
      c, b.id, two_line_draft(EntryKind::Expense, date_of("2026-01-31"), b.expense, b.cash, 5), std::nullopt);
  ASSERT_FALSE(locked_insert.has_value());
  EXPECT_EQ(locked_insert.error(), AppError::business_rule("period_locked"));
}

TEST_F(EntryRepoTest, RevisionRewritesHeaderAndLinesOfAReopenedEntry) {
  EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 100);
  draft.description = "Market";
  const std::int64_t id = post_test_entry(c, b.id, draft);
  const std::string e = id_text(id);

  EntryHeaderUpdate header{.entry_id = id,
                           .date = "2026-02-03",
                           .description = "Pazar",
                           .party_id = std::nullopt,
                           .related_entry_id = std::nullopt,
                           .document_no = "D-9",
                           .revision = 2,
                           .search_text = "pazar d-9",
                           .updated_at = "2026-03-04T00:00:00Z"};
  // A posted entry's header is frozen.
  auto frozen = update_entry_header(c, header);
  ASSERT_FALSE(frozen.has_value());
  EXPECT_EQ(frozen.error().code, "entry_frozen");

  exec_or_throw(c, "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (" + e +
                       ", 1, '{}', 'x')");
  exec_or_throw(c, "UPDATE entries SET status = 'DRAFT' WHERE id = " + e);
  exec_or_throw(c, "DELETE FROM entry_lines WHERE entry_id = " + e);
  EXPECT_EQ(update_entry_header(c, header).value(), 1);

  const std::vector<Line> lines = {line_on(b.expense, 250, "yeni"), line_on(b.bank, -250)};
  ASSERT_TRUE(insert_entry_lines(c, b.id, id, date_of("2026-02-03"), lines).has_value());
  exec_or_throw(c, "UPDATE entries SET status = 'POSTED' WHERE id = " + e);

  auto stored = load_entry(c, b.id, id);
  ASSERT_TRUE(stored.has_value()) << stored.error().one_line();
  EXPECT_EQ(stored->revision, 2);
  EXPECT_EQ(stored->date, date_of("2026-02-03"));
  EXPECT_EQ(stored->description, "Pazar");
  EXPECT_EQ(stored->document_no, "D-9");
  EXPECT_EQ(stored->kind, EntryKind::Expense);
  EXPECT_EQ(stored->lines, lines);
  EXPECT_EQ(query_text(c, "SELECT group_concat(action, ' ') FROM (SELECT action FROM audit_log WHERE entity_id = " + e +
                          " ORDER BY id)"),
            "CREATE REOPEN UPDATE");

  header.entry_id = id + 99;
  EXPECT_EQ(update_entry_header(c, header).value(), 0);
}

TEST_F(EntryRepoTest, InsertingNoLinesWritesNothing) {
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id_text(b.id) +
                       ", '2026-02-02', 'EXPENSE', 'DRAFT', 'x', 'x')");
  const std::int64_t draft = c.last_insert_rowid();
  EXPECT_TRUE(insert_entry_lines(c, b.id, draft, date_of("2026-02-02"), {}).has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_lines"), 0);
  // Lines of a posted entry are refused.
  const std::int64_t posted = post_expense("2026-02-02", 10);
  const std::vector<Line> lines = {line_on(b.expense, 5)};
  EXPECT_EQ(insert_entry_lines(c, b.id, posted, date_of("2026-02-02"), lines).error().code, "entry_frozen");
}

TEST_F(EntryRepoTest, EntryIdsForAccountListsPostedEntriesOnceByDate) {
  const AccountRef opening = b.opening;
  // Three lines of one entry on the cash account.
  EntryDraft opening_draft;
  opening_draft.kind = EntryKind::Opening;
  opening_draft.date = date_of("2026-01-01");
  opening_draft.lines = {line_on(b.cash, 100), line_on(b.cash, 200), line_on(b.cash, 300), line_on(opening, -600)};
  const std::int64_t opened = post_test_entry(c, b.id, opening_draft);
  const std::int64_t late = post_expense("2026-03-01", 10);
  const std::int64_t early = post_expense("2026-02-01", 20);
  const std::int64_t same_day = post_expense("2026-02-01", 30);
  const std::int64_t voided = post_expense("2026-02-05", 40);
  ASSERT_TRUE(mark_entry_void(c, b.id, voided, std::nullopt).has_value());
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" + id_text(b.id) +
                       ", '2026-01-15', 'EXPENSE', 'DRAFT', 'x', 'x')");
  const std::int64_t draft = c.last_insert_rowid();
  const std::vector<Line> draft_lines = {line_on(b.cash, -5)};
  ASSERT_TRUE(insert_entry_lines(c, b.id, draft, date_of("2026-01-15"), draft_lines).has_value());
  const FixtureBook other = create_fixture_book(c, "Diğer");

  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(entry_ids_for_account(c, b.id, b.cash.id, std::nullopt).value(), (Ids{opened, early, same_day, late}));
  EXPECT_EQ(entry_ids_for_account(c, b.id, b.cash.id, EntryKind::Opening).value(), (Ids{opened}));
  EXPECT_EQ(entry_ids_for_account(c, b.id, b.cash.id, EntryKind::Income).value(), Ids{});
  EXPECT_EQ(entry_ids_for_account(c, b.id, b.expense.id, std::nullopt).value(), (Ids{early, same_day, late}));
  EXPECT_EQ(entry_ids_for_account(c, other.id, b.cash.id, std::nullopt).value(), Ids{});
}

TEST_F(EntryRepoTest, AuditRowsTakeTheCallersValues) {
  ASSERT_TRUE(insert_audit_log(c, std::nullopt, "app_lock", std::nullopt, "ENABLE", std::nullopt, at_post).has_value());
  ASSERT_TRUE(insert_audit_log(c, b.id, "import_batch", 7, "UNDO", "geri al", at_void).has_value());
  EXPECT_EQ(query_text(c, "SELECT group_concat(COALESCE(book_id, '-') || '|' || at || '|' || entity || '|' ||"
                          " COALESCE(entity_id, '-') || '|' || action || '|' || COALESCE(reason, '-') || '|' ||"
                          " (before_json IS NULL) || (after_json IS NULL), ' ') FROM (SELECT * FROM audit_log ORDER BY id)"),
            "-|2026-03-01T09:00:00Z|app_lock|-|ENABLE|-|11 " + id_text(b.id) +
                "|2026-03-02T10:30:00Z|import_batch|7|UNDO|geri al|11");
}

TEST_F(EntryRepoTest, PostingPathReusesCachedStatements) {
  const std::int64_t first = post_expense("2026-02-01", 10);
  ASSERT_TRUE(load_entry(c, b.id, first).has_value());
  ASSERT_TRUE(entry_ids_for_account(c, b.id, b.cash.id, std::nullopt).has_value());
  const std::size_t cached = c.cached_count();
  EXPECT_GE(cached, 5u);
  for (int i = 0; i < 3; ++i) {
    const std::int64_t id = post_expense("2026-02-02", 10 + i);
    ASSERT_TRUE(load_entry(c, b.id, id).has_value());
    ASSERT_TRUE(entry_ids_for_account(c, b.id, b.cash.id, std::nullopt).has_value());
  }
  EXPECT_EQ(c.cached_count(), cached);
}

TEST(EntryStatusTest, ParsesOnlyTheExactTexts) {
  for (EntryStatus status : {EntryStatus::Draft, EntryStatus::Posted, EntryStatus::Void}) {
    EXPECT_EQ(parse_entry_status(as_str(status)).value(), status);
  }
  for (const char* text : {"posted", "Posted", " POSTED", "POSTED ", "", "VOIDED"}) {
    auto parsed = parse_entry_status(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), AppError::integrity("invalid_entry_status")) << text;
  }
}

// Stored texts changed by hand (the guards that would stop it dropped first)
// must make the entry unreadable with the parser's own code.
TEST(EntryDamageTest, StoredTextsThatDoNotParseFailTheRead) {
  struct Case {
    const char* name;
    std::string damage;  // {e} is the entry id, {a} the cash account id
    const char* code;
  };
  const std::vector<Case> cases = {
      {"status in lower case", "UPDATE entries SET status = 'posted' WHERE id = {e}", "invalid_entry_status"},
      {"unknown kind", "UPDATE entries SET kind = 'EXPENSES' WHERE id = {e}", "invalid_entry_kind"},
      {"impossible date", "UPDATE entries SET date = '2026-02-30' WHERE id = {e}", "invalid_date"},
      {"unknown subtype", "UPDATE accounts SET subtype = 'SAVINGS' WHERE id = {a}", "invalid_account_subtype"},
      {"unknown treatment",
       "UPDATE entry_lines SET tax_rate_micro = 1, tax_amount = 1, tax_treatment = 'deductible' WHERE entry_id = {e}",
       "invalid_tax_treatment"},
      {"currency code in lower case", "UPDATE entry_lines SET currency = 'try' WHERE entry_id = {e}",
       "invalid_currency"},
      // The lines are read before the header is parsed.
      {"status and subtype", "UPDATE entries SET status = 'x' WHERE id = {e}; UPDATE accounts SET subtype = 'x' WHERE id = {a}",
       "invalid_account_subtype"},
  };
  for (const Case& k : cases) {
    TestDatabase db;
    Connection& c = db.connection();
    const FixtureBook b = create_fixture_book(c, "Ev");
    const std::int64_t id = testing::post_test_expense(c, b, "2026-02-01", 100);
    exec_or_throw(c,
                  "PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF;"
                  " DROP TRIGGER entries_status_transition; DROP TRIGGER entries_frozen_fields;"
                  " DROP TRIGGER lines_update_only_in_draft; DROP TRIGGER accounts_identity_is_fixed;");
    std::string sql = k.damage;
    for (std::size_t at; (at = sql.find("{e}")) != std::string::npos;) sql.replace(at, 3, id_text(id));
    for (std::size_t at; (at = sql.find("{a}")) != std::string::npos;) sql.replace(at, 3, id_text(b.cash.id));
    exec_or_throw(c, sql);

    auto loaded = load_entry(c, b.id, id);
    ASSERT_FALSE(loaded.has_value()) << k.name;
    EXPECT_EQ(loaded.error().code, k.code) << k.name;
  }
}

TEST(EntryDamageTest, HalfStoredTaxReadsAsNoTax) {
  TestDatabase db;
  Connection& c = db.connection();
  const FixtureBook b = create_fixture_book(c, "Ev");
  const std::int64_t id = testing::post_test_expense(c, b, "2026-02-01", 100);
  exec_or_throw(c,
                "PRAGMA ignore_check_constraints = ON; DROP TRIGGER lines_update_only_in_draft;"
                " UPDATE entry_lines SET tax_rate_micro = 200000, tax_amount = 20 WHERE line_no = 1 AND entry_id = " +
                    id_text(id));
  auto loaded = load_entry(c, b.id, id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().one_line();
  EXPECT_EQ(loaded->lines.at(0).tax, std::nullopt);
}

}  // namespace
}  // namespace ov
