// Undo of import batches: the batch list, the dry run and the applied undo
// with the entries it keeps, the refusals that end it whole, and the undo of
// one entry on its own.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "services/import/run.h"
#include "services/import/undo.h"
#include "services/ledger/transactions.h"
#include "services/ledger_fixture.h"

namespace ov::testing {
namespace {

class ImportUndoTest : public ImportFixture {
 protected:
  // Imports `lines` (below a header of date, amount, account, category,
  // description, rate) and returns the batch with its entries by row.
  std::int64_t import(const std::vector<std::string>& lines, std::string_view name = "kasa.csv") {
    return import_into(fixture_.id, lines, name);
  }
  std::int64_t import_into(std::int64_t book_id, const std::vector<std::string>& lines,
                           std::string_view name = "kasa.csv") {
    std::vector<std::string> all = {"Tarih;Tutar;Hesap;Kategori;Açıklama;Kur"};
    all.insert(all.end(), lines.begin(), lines.end());
    ImportSpec spec = spec_of(mapping_of({"date", "amount", "account", "category", "description", "rate"}), "signed");
    spec.path = write_csv(name, all);
    LocalProgress progress;
    auto result = execute_import(db(), BackupContext{database_.dir().path(), "1.0.0"}, book_id, spec,
                                 progress.counters());
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().code);
    return result ? result->batch_id : 0;
  }

  std::vector<std::int64_t> entries_of(std::int64_t batch) {
    std::vector<std::int64_t> ids;
    Statement s = db().prepare("SELECT entry_id FROM import_batch_entries WHERE batch_id = ?1 ORDER BY row_no").value();
    s.bind_int64(1, batch);
    while (s.step().value()) ids.push_back(s.column_int64(0).value());
    return ids;
  }

  Result<ImportUndoResult> undo(std::int64_t batch, std::optional<std::int64_t> book_id = std::nullopt) {
    return undo_import_batch(db(), book_id.value_or(fixture_.id), batch, progress_.counters());
  }
  Result<ImportUndoResult> dry_run(std::int64_t batch, std::optional<std::int64_t> book_id = std::nullopt) {
    LocalProgress unread;
    return revert_import_batch(db(), book_id.value_or(fixture_.id), batch, false, unread.counters());
  }

  // The base and foreign sums of an account's posted lines.
  std::string held(const AccountRef& account) {
    return query_text(db(),
                      "SELECT COALESCE(SUM(l.amount), 0) || ' ' || COALESCE(SUM(l.foreign_amount), 0) FROM entry_lines l"
                      " JOIN entries e ON e.id = l.entry_id WHERE e.status = 'POSTED' AND l.account_id = " +
                          std::to_string(account.id));
  }

  LocalProgress progress_;
};

TEST_F(ImportUndoTest, AnUntouchedBatchIsVoidedWhole) {
  const std::int64_t batch = import({"01.02.2024;-1;Kasa;Market;a;", "02.02.2024;-2;Kasa;Market;b;"}, "Şubat.csv");
  const LedgerCounts before = ledger_counts(db());
  EXPECT_EQ(dry_run(batch), (ImportUndoResult{2, 0, 0, 0}));
  EXPECT_EQ(ledger_counts(db()), before);

  EXPECT_EQ(undo(batch), (ImportUndoResult{2, 0, 0, 0}));
  for (std::int64_t id : entries_of(batch)) {
    EXPECT_EQ(entry_status(db(), id), "VOID");
    EXPECT_EQ(query_text(db(), "SELECT void_reason FROM entries WHERE id = " + std::to_string(id)), "geri alındı");
  }
  EXPECT_NE(query_text(db(), "SELECT undone_at FROM import_batches WHERE id = " + std::to_string(batch)), "<NULL>");
  EXPECT_EQ(query_text(db(), "SELECT reason FROM audit_log WHERE entity = 'import_batch' AND action = 'UNDO'"),
            "Şubat.csv");
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM import_batch_entries"), 2);

  for (auto again : {undo(batch), dry_run(batch)}) {
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), AppError::business_rule("import_already_undone"));
  }
}

TEST_F(ImportUndoTest, EditedCancelledLinkedAndLockedEntriesStay) {
  const std::int64_t batch = import({"01.02.2024;-1;Kasa;Market;a;", "02.02.2024;-2;Kasa;Market;b;",
                                     "03.02.2024;-3;Kasa;Market;c;", "04.02.2024;-4;Kasa;Market;d;",
                                     "05.02.2024;-5;Kasa;Market;e;", "06.03.2024;-6;Kasa;Market;f;"});
  const std::vector<std::int64_t> ids = entries_of(batch);
  ASSERT_EQ(ids.size(), 6u);
  NewTransaction edit;
  edit.amount = "1";
  edit.category_id = fixture_.expense.id;
  edit.account_id = fixture_.cash.id;
  edit.date = date_of("2024-02-01");
  edit.description = "düzeltildi";
  ASSERT_TRUE(revise_transaction(db(), fixture_.id, ids[0], edit).has_value());
  ASSERT_TRUE(void_entry(db(), fixture_.id, ids[1], "elle").has_value());
  NewRefund refund;
  refund.amount = "1";
  refund.account_id = fixture_.cash.id;
  refund.date = date_of("2024-02-10");
  ASSERT_TRUE(create_refund(db(), fixture_.id, ids[2], refund).has_value());
  lock_book(db(), fixture_.id, "2024-02-05");

  EXPECT_EQ(dry_run(batch), (ImportUndoResult{1, 1, 3, 1}));
  EXPECT_EQ(undo(batch), (ImportUndoResult{1, 1, 3, 1}));
  EXPECT_EQ(entry_status(db(), ids[0]), "POSTED");
  EXPECT_EQ(entry_status(db(), ids[2]), "POSTED");
  EXPECT_EQ(entry_status(db(), ids[3]), "POSTED");
  EXPECT_EQ(entry_status(db(), ids[5]), "VOID");
  EXPECT_TRUE(load_import_batches(db(), fixture_.id)->front().undone);
}

TEST_F(ImportUndoTest, AForeignHistoryConflictUndoesNothing) {
  const std::int64_t batch = import({"01.02.2024;-1;Kasa;Market;a;", "02.02.2024;10;Döviz Kasası;Maaş;b;30"});
  NewTransaction spend;
  spend.amount = "5";
  spend.category_id = fixture_.expense.id;
  spend.account_id = fixture_.foreign_cash.id;
  spend.date = date_of("2024-02-03");
  spend.rate = "30";
  testing::add_realized_accounts(db(), fixture_);
  ASSERT_TRUE(post_transaction(db(), fixture_.id, false, spend).has_value());
  const LedgerCounts before = ledger_counts(db());

  for (auto attempt : {dry_run(batch), undo(batch)}) {
    ASSERT_FALSE(attempt.has_value());
    EXPECT_EQ(attempt.error().code, "foreign_history_conflict");
  }
  EXPECT_EQ(ledger_counts(db()), before);
  EXPECT_FALSE(load_import_batches(db(), fixture_.id)->front().undone);
}

// Dollars brought in and spent by one file are taken back last posted first,
// so only an entry outside the batch that spends them stands in the way.
TEST_F(ImportUndoTest, ForeignMoneyInAndOutOfOneBatchIsUndone) {
  const std::string in = "01.02.2024;100,00;Döviz Kasası;Maaş;Maaş;32,5";
  const std::string out = "02.02.2024;-33,33;Döviz Kasası;Market;Market;32,4567";
  struct Case {
    std::string_view name;
    Amount held_cents = 0;  // dollars in the account before the import, at 30 liras each
    std::vector<std::string> lines;
    std::optional<std::string> spent_after;  // dollars spent from the account outside the batch afterwards
    std::optional<ImportUndoResult> undone;  // none: refused with foreign_history_conflict
  };
  const std::vector<Case> cases = {
      {"in, then out", 0, {in, out}, std::nullopt, ImportUndoResult{2, 0, 0, 0}},
      {"out of the dollars held before, then in", 5000,
       {"01.02.2024;-33,33;Döviz Kasası;Market;Market;32,4567", "02.02.2024;100,00;Döviz Kasası;Maaş;Maaş;32,5"},
       std::nullopt, ImportUndoResult{2, 0, 0, 0}},
      {"liras and dollars in one file", 0,
       {"01.02.2024;-5,00;Kasa;Market;a;", "02.02.2024;100,00;Döviz Kasası;Maaş;b;32,5",
        "03.02.2024;20,00;Kasa;Maaş;c;", "04.02.2024;-40,00;Döviz Kasası;Market;d;32,4567",
        "05.02.2024;-10,00;Döviz Kasası;Market;e;32,1"},
       std::nullopt, ImportUndoResult{5, 0, 0, 0}},
      {"a later entry spends the batch's dollars", 5000, {in, out}, "60", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixtureBook book = create_fixture_book(db(), c.name);
    testing::add_realized_accounts(db(), book);
    if (c.held_cents > 0) hold_foreign(db(), book, c.held_cents, c.held_cents * 30, "2024-01-01");
    const std::string foreign_before = held(book.foreign_cash), liras_before = held(book.cash);
    const std::int64_t batch = import_into(book.id, c.lines);
    ASSERT_NE(batch, 0);
    if (c.spent_after) {
      NewTransaction spend;
      spend.amount = *c.spent_after;
      spend.category_id = book.expense.id;
      spend.account_id = book.foreign_cash.id;
      spend.date = date_of("2024-03-01");
      spend.rate = "33";
      ASSERT_TRUE(post_transaction(db(), book.id, false, spend).has_value());
    }
    const LedgerCounts before = ledger_counts(db());

    const Result<ImportUndoResult> dry = dry_run(batch, book.id);
    EXPECT_EQ(ledger_counts(db()), before);
    const Result<ImportUndoResult> applied = undo(batch, book.id);
    if (!c.undone) {
      for (const auto& refused : {dry, applied}) {
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, "foreign_history_conflict");
      }
      EXPECT_EQ(ledger_counts(db()), before);
      EXPECT_FALSE(load_import_batches(db(), book.id)->front().undone);
      continue;
    }
    ASSERT_TRUE(dry.has_value()) << dry.error().code;
    EXPECT_EQ(*dry, *c.undone);
    ASSERT_TRUE(applied.has_value()) << applied.error().code;
    EXPECT_EQ(*applied, *c.undone);
    for (std::int64_t id : entries_of(batch)) EXPECT_EQ(entry_status(db(), id), "VOID");
    EXPECT_EQ(held(book.foreign_cash), foreign_before);
    EXPECT_EQ(held(book.cash), liras_before);
  }
}

TEST_F(ImportUndoTest, ABatchOfAnotherBookIsNotFound) {
  const std::int64_t batch = import({"01.02.2024;-1;Kasa;Market;a;"});
  const FixtureBook other = create_fixture_book(db(), "Dükkan");
  for (auto attempt : {revert_import_batch(db(), other.id, batch, false, progress_.counters()),
                       undo_import_batch(db(), other.id, batch, progress_.counters()),
                       undo_import_batch(db(), fixture_.id, batch + 50, progress_.counters())}) {
    ASSERT_FALSE(attempt.has_value());
    EXPECT_EQ(attempt.error(), AppError::business_rule("import_not_found"));
  }
}

TEST_F(ImportUndoTest, ProgressStepsByHundredsAndStopsShortOfTheTotal) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 250; ++i) lines.push_back("01.02.2024;-" + std::to_string(i) + ";Kasa;Market;x;");
  const std::int64_t batch = import(lines);
  EXPECT_EQ(undo(batch), (ImportUndoResult{250, 0, 0, 0}));
  EXPECT_EQ(progress_.stage.load(), 3);
  EXPECT_EQ(progress_.total.load(), 250u);
  EXPECT_EQ(progress_.done.load(), 200u);
}

TEST_F(ImportUndoTest, BatchesAreListedNewestFirst) {
  EXPECT_TRUE(load_import_batches(db(), fixture_.id)->empty());
  const std::int64_t first = import({"01.02.2024;-1;Kasa;Market;a;"}, "a.csv");
  const std::int64_t second = import({"02.02.2024;2;Kasa;Maaş;b;", "03.02.2024;-3;Kasa;Market;c;"}, "b.csv");
  const std::int64_t third = import({"04.02.2024;-4;Kasa;Market;d;"}, "c.csv");
  ASSERT_TRUE(undo(second).has_value());
  auto list = load_import_batches(db(), fixture_.id);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id, third);
  EXPECT_EQ((*list)[2].id, first);
  const ImportBatchSummary& undone = (*list)[1];
  EXPECT_EQ(undone.file_name, "b.csv");
  EXPECT_FALSE(undone.sheet);
  EXPECT_EQ(undone.date.size(), 10u);
  EXPECT_EQ(undone.row_count, 2);
  EXPECT_EQ(undone.income_total, 200);
  EXPECT_EQ(undone.expense_total, 300);
  EXPECT_TRUE(undone.undone);
  EXPECT_FALSE((*list)[0].undone);

  auto missing = load_import_batches(db(), fixture_.id + 9);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "not_found");
}

TEST_F(ImportUndoTest, UndoOfOneEntry) {
  const std::int64_t expense = post(false, "2024-02-01", "5", "a");
  ASSERT_TRUE(undo_entry(db(), fixture_.id, expense).has_value());
  EXPECT_EQ(entry_status(db(), expense), "VOID");
  const LedgerCounts before = ledger_counts(db());
  auto again = undo_entry(db(), fixture_.id, expense);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, "entry_not_editable");
  EXPECT_EQ(ledger_counts(db()), before);

  const std::int64_t refunded = post(false, "2024-02-02", "5", "b");
  NewRefund refund;
  refund.amount = "2";
  refund.account_id = fixture_.cash.id;
  refund.date = date_of("2024-02-03");
  ASSERT_TRUE(create_refund(db(), fixture_.id, refunded, refund).has_value());
  auto linked = undo_entry(db(), fixture_.id, refunded);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().code, "entry_has_refunds");
  EXPECT_EQ(entry_status(db(), refunded), "POSTED");

  auto missing = undo_entry(db(), fixture_.id, refunded + 100);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "entry_not_found");
}

}  // namespace
}  // namespace ov::testing
