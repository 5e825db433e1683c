// History and import repository: audit and cancelled-entry rows read into
// records, import batches with their entries and mappings written and read
// back, and the lookups of one batch.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "storage/db.h"
#include "storage/repo/entries.h"
#include "storage/repo/history_import.h"
#include "storage/statement.h"
#include "repo_rows.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::file_time_beyond_2999;
using testing::file_time_of;
using testing::FixtureBook;
using testing::post_test_entry;
using testing::post_test_expense;
using testing::query_int;
using testing::read_rows;
using testing::query_text;
using testing::TestDatabase;
using testing::two_line_draft;

// The import-file picker's lookup of an earlier import of the same file.
const std::string kSameFileQuery = "SELECT " + std::string(kImportBatchColumns) +
                                   " FROM import_batches\n"
                                   "          WHERE book_id = ?1 AND file_hash = ?2 AND undone_at IS NULL\n"
                                   "          ORDER BY id DESC LIMIT 1";

class HistoryRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);

  Result<std::vector<CancelledEntryRecord>> cancelled(std::int64_t book_id, std::int64_t limit, std::int64_t offset) {
    Statement statement = OV_TRY(c.prepare(kCancelledEntriesQuery));
    statement.bind_int64(1, book_id).bind_int64(2, limit).bind_int64(3, offset);
    return read_rows<CancelledEntryRecord>(statement, read_cancelled_entry_row);
  }
};

// --- audit rows -------------------------------------------------------------

TEST_F(HistoryRepoTest, AuditRowsReadWithAbsentOptionalFields) {
  exec_or_throw(c,
                "INSERT INTO audit_log (id, book_id, at, entity, entity_id, action, before_json, after_json, reason) "
                "VALUES (10, NULL, '2025-01-01T10:00:00Z', 'settings', NULL, 'UPDATE', NULL, NULL, NULL), "
                "(11, " +
                    std::to_string(book.id) +
                    ", '2025-01-02T11:00:00Z', 'entry', 7, 'VOID', '{\"a\":1}', '{\"a\":2}', 'yanlış kayıt')");
  Statement statement =
      c.prepare("SELECT " + std::string(kAuditColumns) + " FROM audit_log WHERE id >= 10 ORDER BY id").value();
  const Result<std::vector<AuditRecord>> rows = read_rows<AuditRecord>(statement, read_audit_row);
  ASSERT_TRUE(rows.has_value()) << rows.error().code;
  const std::vector<AuditRecord> expected = {
      {10, "2025-01-01T10:00:00Z", "settings", std::nullopt, "UPDATE", std::nullopt, std::nullopt, std::nullopt},
      {11, "2025-01-02T11:00:00Z", "entry", 7, "VOID", "{\"a\":1}", "{\"a\":2}", "yanlış kayıt"},
  };
  EXPECT_EQ(*rows, expected);
}

TEST_F(HistoryRepoTest, AuditRowMissingARequiredValueFails) {
  const std::vector<std::string> rows = {
      "SELECT 1, NULL, 'entry', 7, 'VOID', NULL, NULL, NULL",
      "SELECT 1, '2025-01-01T00:00:00Z', NULL, 7, 'VOID', NULL, NULL, NULL",
      "SELECT 1, '2025-01-01T00:00:00Z', 'entry', 7, NULL, NULL, NULL, NULL",
      "SELECT NULL, '2025-01-01T00:00:00Z', 'entry', 7, 'VOID', NULL, NULL, NULL",
      "SELECT 1, '2025-01-01T00:00:00Z', 'entry', '7', 'VOID', NULL, NULL, NULL",
      "SELECT 1, '2025-01-01T00:00:00Z', 'entry', 7, 'VOID', CAST(X'C0AF' AS TEXT), NULL, NULL",
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    Statement statement = c.prepare(row).value();
    ASSERT_TRUE(statement.step().value());
    const Result<AuditRecord> record = read_audit_row(statement);
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().code, "database_error");
  }
}

// --- cancelled entries ------------------------------------------------------

TEST_F(HistoryRepoTest, CancelledEntriesComeNewestVoidingFirstWithTheirSize) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  EntryDraft split = two_line_draft(EntryKind::Expense, date_of("2025-02-10"), book.expense, book.cash, 30'000);
  split.description = "Market alışverişi";
  Line second_expense = split.lines[0];
  second_expense.amount = 12'000;
  split.lines.push_back(second_expense);
  split.lines[1].amount = -42'000;
  const std::int64_t market = post_test_entry(c, book.id, split);
  const std::int64_t early = post_test_expense(c, book, "2025-03-01", 5'000);
  const std::int64_t kept = post_test_expense(c, book, "2025-03-02", 7'000);
  const std::int64_t tie = post_test_expense(c, book, "2025-01-15", 9'000);
  const std::int64_t foreign = post_test_expense(c, other, "2025-03-03", 1'000);

  const FixedClock first(file_time_of("2025-04-01T09:00:00Z"));
  const FixedClock later(file_time_of("2025-04-02T09:00:00Z"));
  ASSERT_TRUE(mark_entry_void(c, book.id, early, std::nullopt, first).has_value());
  ASSERT_TRUE(mark_entry_void(c, book.id, market, "iki kez girildi", later).has_value());
  ASSERT_TRUE(mark_entry_void(c, book.id, tie, std::nullopt, later).has_value());
  ASSERT_TRUE(mark_entry_void(c, other.id, foreign, std::nullopt, later).has_value());
  (void)kept;

  const Result<std::vector<CancelledEntryRecord>> all = cancelled(book.id, 50, 0);
  ASSERT_TRUE(all.has_value()) << all.error().code;
  const std::vector<CancelledEntryRecord> expected = {
      {tie, date_of("2025-01-15"), EntryKind::Expense, std::nullopt, 9'000, "2025-04-02T09:00:00Z"},
      {market, date_of("2025-02-10"), EntryKind::Expense, "Market alışverişi", 42'000, "2025-04-02T09:00:00Z"},
      {early, date_of("2025-03-01"), EntryKind::Expense, std::nullopt, 5'000, "2025-04-01T09:00:00Z"},
  };
  EXPECT_EQ(*all, expected);

  const Result<std::vector<CancelledEntryRecord>> page = cancelled(book.id, 1, 1);
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ(page->front().id, market);
}

// The stored tables refuse lines that do not balance and damaged kinds, so
// these rows stand in temporary tables of the same names, which the query
// finds first.
class DamagedCancelledTest : public HistoryRepoTest {
 protected:
  void SetUp() override {
    exec_or_throw(c,
                  "CREATE TEMP TABLE entries (id INTEGER PRIMARY KEY, book_id INTEGER, date ANY, kind ANY, "
                  "status TEXT, description ANY, voided_at ANY);"
                  "CREATE TEMP TABLE entry_lines (entry_id INTEGER, amount INTEGER)");
  }
};

TEST_F(DamagedCancelledTest, EntryWithoutPositiveLinesHasAmountZero) {
  exec_or_throw(
      c,
      "INSERT INTO temp.entries VALUES (1, 1, '2025-01-01', 'ADJUSTMENT', 'VOID', NULL, '2025-02-01T00:00:00Z'),"
      " (2, 1, '2025-01-02', 'ADJUSTMENT', 'VOID', NULL, '2025-02-02T00:00:00Z');"
      "INSERT INTO temp.entry_lines VALUES (1, -5), (1, 0), (2, 3), (2, -3), (2, 4)");
  const Result<std::vector<CancelledEntryRecord>> rows = cancelled(1, 10, 0);
  ASSERT_TRUE(rows.has_value()) << rows.error().code;
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].id, 2);
  EXPECT_EQ((*rows)[0].amount, 7);
  EXPECT_EQ((*rows)[1].id, 1);
  EXPECT_EQ((*rows)[1].amount, 0);
}

TEST_F(DamagedCancelledTest, DamagedRowEndsTheList) {
  struct Case {
    std::string date;
    std::string kind;
    std::string description;
    std::string voided_at;
    AppError error;
  };
  const std::vector<Case> cases = {
      {"'2025-02-30'", "'INCOME'", "NULL", "'2025-03-01T00:00:00Z'", AppError::invalid_date()},
      {"'2025-02-28'", "'INKOM'", "NULL", "'2025-03-01T00:00:00Z'", AppError::integrity("invalid_entry_kind")},
      // A bad date is reported before a bad kind of the same row.
      {"'2025-02-30'", "'INKOM'", "NULL", "'2025-03-01T00:00:00Z'", AppError::invalid_date()},
      {"'2025-02-28'", "'INCOME'", "NULL", "NULL", AppError::unexpected("database_error")},
      {"'2025-02-28'", "'INCOME'", "42", "'2025-03-01T00:00:00Z'", AppError::unexpected("database_error")},
      {"20250228", "'INCOME'", "NULL", "'2025-03-01T00:00:00Z'", AppError::unexpected("database_error")},
  };
  exec_or_throw(c,
                "INSERT INTO temp.entries VALUES (1, 1, '2025-01-01', 'INCOME', 'VOID', NULL, '2025-01-01T00:00:00Z')");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.date + " " + k.kind + " " + k.description + " " + k.voided_at);
    exec_or_throw(c, "DELETE FROM temp.entries WHERE id = 2; INSERT INTO temp.entries VALUES (2, 1, " + k.date + ", " +
                         k.kind + ", 'VOID', " + k.description + ", " + k.voided_at + ")");
    const Result<std::vector<CancelledEntryRecord>> rows = cancelled(1, 10, 0);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), k.error);
  }
}

// --- import batches ---------------------------------------------------------

class ImportRepoTest : public HistoryRepoTest {};

TEST_F(ImportRepoTest, NewBatchReadsBackStandingAndWithoutSheet) {
  const FixedClock clock(file_time_of("2025-05-06T07:08:09Z"));
  const Result<std::int64_t> id =
      insert_import_batch(c, book.id, "ekstre.csv", "ab12", std::nullopt, 3, 150'000, -42'000, clock);
  ASSERT_TRUE(id.has_value()) << id.error().code;
  const Result<ImportBatch> batch = load_import_batch(c, book.id, *id);
  ASSERT_TRUE(batch.has_value()) << batch.error().code;
  const ImportBatch expected{*id,     "ekstre.csv",           "ab12",      std::nullopt, 3, 150'000,
                             -42'000, "2025-05-06T07:08:09Z", std::nullopt};
  EXPECT_EQ(*batch, expected);

  const std::int64_t with_sheet =
      insert_import_batch(c, book.id, "yıl.xlsx", "cd34", std::string("Ocak"), 0, 0, 0).value();
  EXPECT_EQ(load_import_batch(c, book.id, with_sheet).value().sheet, "Ocak");
}

TEST_F(ImportRepoTest, BatchOfAnotherBookOrMissingIsNotFound) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t foreign = insert_import_batch(c, other.id, "a.csv", "h", std::nullopt, 1, 0, 0).value();
  for (const std::int64_t id : {foreign, foreign + 100}) {
    SCOPED_TRACE(id);
    const Result<ImportBatch> batch = load_import_batch(c, book.id, id);
    ASSERT_FALSE(batch.has_value());
    EXPECT_EQ(batch.error(), AppError::business_rule("import_not_found"));
  }
}

TEST_F(ImportRepoTest, InsertFailuresWriteNothing) {
  const FixedClock late(file_time_beyond_2999());
  const Result<std::int64_t> clock_failed = insert_import_batch(c, book.id, "a.csv", "h", std::nullopt, 1, 0, 0, late);
  ASSERT_FALSE(clock_failed.has_value());
  EXPECT_EQ(clock_failed.error(), AppError::invalid_date());
  const Result<std::int64_t> negative_rows = insert_import_batch(c, book.id, "a.csv", "h", std::nullopt, -1, 0, 0);
  ASSERT_FALSE(negative_rows.has_value());
  EXPECT_EQ(negative_rows.error().code, "constraint_violation");
  const Result<std::int64_t> no_book = insert_import_batch(c, book.id + 100, "a.csv", "h", std::nullopt, 1, 0, 0);
  ASSERT_FALSE(no_book.has_value());
  EXPECT_EQ(no_book.error().code, "foreign_key_violation");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM import_batches"), 0);
}

TEST_F(ImportRepoTest, SameFileLookupFindsTheNewestStandingBatch) {
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  const std::int64_t older = insert_import_batch(c, book.id, "a.csv", "hash-1", std::nullopt, 1, 0, 0).value();
  const std::int64_t undone = insert_import_batch(c, book.id, "a.csv", "hash-1", std::nullopt, 2, 0, 0).value();
  insert_import_batch(c, book.id, "b.csv", "hash-2", std::nullopt, 3, 0, 0).value();
  insert_import_batch(c, other.id, "a.csv", "hash-1", std::nullopt, 4, 0, 0).value();
  exec_or_throw(c, "UPDATE import_batches SET undone_at = '2025-06-01T00:00:00Z' WHERE id = " + std::to_string(undone));

  Statement statement = c.prepare(kSameFileQuery).value();
  const Result<ImportBatch> found = query_import_batch(statement, book.id, std::string_view("hash-1"));
  ASSERT_TRUE(found.has_value()) << found.error().code;
  EXPECT_EQ(found->id, older);
  EXPECT_EQ(found->row_count, 1);

  statement.reset();
  const Result<ImportBatch> none = query_import_batch(statement, book.id, std::string_view("hash-9"));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().code, "not_found");

  const ImportBatch undone_batch = load_import_batch(c, book.id, undone).value();
  EXPECT_EQ(undone_batch.undone_at, "2025-06-01T00:00:00Z");
}

TEST_F(ImportRepoTest, DamagedBatchRowFails) {
  const std::int64_t id = insert_import_batch(c, book.id, "a.csv", "h", std::nullopt, 1, 0, 0).value();
  exec_or_throw(c, "UPDATE import_batches SET file_name = CAST(X'FE' AS TEXT) WHERE id = " + std::to_string(id));
  const Result<ImportBatch> batch = load_import_batch(c, book.id, id);
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(batch.error().code, "database_error");

  Statement statement = c.prepare("SELECT 1, 'a', 'h', NULL, 1, 0, 0, NULL, NULL").value();
  ASSERT_TRUE(statement.step().value());
  EXPECT_EQ(read_import_batch_row(statement).error().code, "database_error");
}

TEST_F(ImportRepoTest, EachEntryBelongsToOneBatchAtMost) {
  const std::int64_t batch = insert_import_batch(c, book.id, "a.csv", "h", std::nullopt, 2, 0, 0).value();
  const std::int64_t other_batch = insert_import_batch(c, book.id, "b.csv", "g", std::nullopt, 1, 0, 0).value();
  const std::int64_t first = post_test_expense(c, book, "2025-01-01", 100);
  const std::int64_t second = post_test_expense(c, book, "2025-01-02", 200);
  ASSERT_TRUE(add_import_batch_entry(c, batch, first, 2).has_value());
  ASSERT_TRUE(add_import_batch_entry(c, batch, second, 3).has_value());
  EXPECT_EQ(query_int(c, "SELECT row_no FROM import_batch_entries WHERE entry_id = " + std::to_string(second)), 3);

  struct Case {
    std::string name;
    std::int64_t batch;
    std::int64_t entry;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"entry linked again", batch, first, "already_exists"},
      {"entry linked to another batch", other_batch, first, "already_exists"},
      {"no such batch", batch + 100, second + 1, "foreign_key_violation"},
      {"no such entry", batch, second + 100, "foreign_key_violation"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Status status = add_import_batch_entry(c, k.batch, k.entry, 9);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().code, k.code);
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM import_batch_entries"), 2);
}

TEST_F(ImportRepoTest, SavingAMappingTwiceKeepsOneRowWithTheSecond) {
  const FixedClock first(file_time_of("2025-01-01T00:00:00Z"));
  const FixedClock second(file_time_of("2025-02-01T12:30:00Z"));
  ASSERT_TRUE(save_import_mapping(c, book.id, "tarih|tutar|açıklama", R"({"date":0})", first).has_value());
  ASSERT_TRUE(save_import_mapping(c, book.id, "tarih|tutar|açıklama", R"({"date":1})", second).has_value());
  ASSERT_TRUE(save_import_mapping(c, book.id, "başka", "{}", first).has_value());
  const FixtureBook other = create_fixture_book(c, "Dükkan");
  ASSERT_TRUE(save_import_mapping(c, other.id, "tarih|tutar|açıklama", "{}", first).has_value());

  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM import_mappings"), 3);
  const std::string where =
      " FROM import_mappings WHERE book_id = " + std::to_string(book.id) + " AND signature = 'tarih|tutar|açıklama'";
  EXPECT_EQ(query_text(c, "SELECT mapping" + where), R"({"date":1})");
  EXPECT_EQ(query_text(c, "SELECT updated_at" + where), "2025-02-01T12:30:00Z");

  const FixedClock late(file_time_beyond_2999());
  const Status failed = save_import_mapping(c, book.id, "tarih|tutar|açıklama", "{}", late);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), AppError::invalid_date());
  EXPECT_EQ(query_text(c, "SELECT mapping" + where), R"({"date":1})");
}

}  // namespace
}  // namespace ov
