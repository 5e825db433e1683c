// Posting, revising, voiding, restoring and undoing entries on a real database.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/entry_snapshot.h"
#include "services/ledger/posting.h"
#include "services/ledger_fixture.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using testing::date_of;
using testing::draft_of;
using testing::entry_status;
using testing::exec_or_throw;
using testing::foreign_line;
using testing::ledger_counts;
using testing::plain_line;
using testing::query_int;
using testing::query_text;

class PostingTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  EntryDraft expense(Amount amount, std::string_view date = "2026-03-10") {
    return testing::two_line_draft(EntryKind::Expense, date_of(date), book_.expense, book_.cash, amount);
  }
  std::int64_t post(const EntryDraft& draft) {
    const auto posted = post_entry(db(), book_.id, draft, std::nullopt);
    if (!posted) throw std::runtime_error("post_entry: " + posted.error().one_line());
    return posted->entry_id;
  }
  Book book_record() { return load_book(db(), book_.id).value(); }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
};

TEST_F(PostingTest, PostsAnEntryWithItsLinesAndOneCreateAuditRow) {
  const auto posted = post_entry(db(), book_.id, expense(12'500), std::nullopt);
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_FALSE(posted->duplicate);
  const StoredEntry stored = load_entry(db(), book_.id, posted->entry_id).value();
  EXPECT_EQ(stored.status, EntryStatus::Posted);
  EXPECT_EQ(stored.draft(), expense(12'500));
  EXPECT_EQ(query_text(db(), "SELECT group_concat(action) FROM audit_log WHERE entity = 'entry'"), "CREATE");
}

TEST_F(PostingTest, OneIdempotencyKeyPostsOnceAndAnswersDuplicate) {
  const auto first = post_entry(db(), book_.id, expense(100), "form-1").value();
  // A second press of the same form, even with a changed amount, is the same request.
  const auto second = post_entry(db(), book_.id, expense(999), "form-1");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (PostingResult{.entry_id = first.entry_id, .duplicate = true}));
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM entries"), 1);
  // Keys are per book.
  const auto other = testing::create_fixture_book(db(), "İş Defteri");
  const auto elsewhere =
      post_entry(db(), other.id, testing::two_line_draft(EntryKind::Expense, date_of("2026-03-10"), other.expense,
                                                         other.cash, 100),
                 "form-1");
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_FALSE(elsewhere->duplicate);
}

TEST_F(PostingTest, AKeyReusedByAnEntryOfAnotherKindIsRefusedNotAnswered) {
  const EntryDraft income =
      testing::two_line_draft(EntryKind::Income, date_of("2026-03-01"), book_.cash, book_.income, 5'000);
  ASSERT_TRUE(post_entry(db(), book_.id, income, "shared-key").has_value());
  const auto before = ledger_counts(db());
  const auto reused = post_entry(db(), book_.id, expense(100), "shared-key");
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error().code, "duplicate_request");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(PostingTest, RefusesBeforeWritingAnything) {
  AccountRef card_as_cash = book_.card;
  card_as_cash.subtype = AccountSubtype::Cash;
  AccountRef cash_in_euro = book_.cash;
  cash_in_euro.currency = "EUR";
  const auto other = testing::create_fixture_book(db(), "İş Defteri");

  struct Case {
    const char* name;
    EntryDraft draft;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"unbalanced", draft_of(EntryKind::Expense, "2026-03-10", {plain_line(book_.expense, 10), plain_line(book_.cash, -9)}),
       "entry_unbalanced"},
      {"subtype not allowed", testing::two_line_draft(EntryKind::Income, date_of("2026-03-10"), book_.cash,
                                                      book_.expense, 10),
       "entry_kind_violation"},
      {"subtype differs from the stored one",
       testing::two_line_draft(EntryKind::Expense, date_of("2026-03-10"), book_.expense, card_as_cash, 10),
       "account_ref_mismatch"},
      {"currency differs from the stored one",
       draft_of(EntryKind::Expense, "2026-03-10",
                {plain_line(book_.expense, 10), foreign_line(cash_in_euro, -10, -1, 10'000'000)}),
       "account_ref_mismatch"},
      {"account of another book",
       testing::two_line_draft(EntryKind::Expense, date_of("2026-03-10"), book_.expense, other.cash, 10),
       "account_not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ledger_counts(db());
    const auto posted = post_entry(db(), book_.id, c.draft, "k");
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
  EXPECT_EQ(post_entry(db(), 9999, expense(10), std::nullopt).error().code, "not_found");
}

TEST_F(PostingTest, AFailureAfterTheInsertLeavesNothingBehind) {
  testing::lock_book(db(), book_.id, "2026-03-31");
  const auto before = ledger_counts(db());
  EXPECT_EQ(post_entry(db(), book_.id, expense(100), "k").error().code, "period_locked");
  EXPECT_EQ(ledger_counts(db()), before);

  // Fails at the very end, on the status change that posts the entry.
  exec_or_throw(db(), "UPDATE books SET lock_date = NULL");
  exec_or_throw(db(),
                "CREATE TEMP TRIGGER fail_post AFTER UPDATE OF status ON entries BEGIN SELECT RAISE(ABORT, 'boom'); "
                "END");
  const auto after_lock = ledger_counts(db());
  ASSERT_FALSE(post_entry(db(), book_.id, expense(100), "k").has_value());
  EXPECT_EQ(ledger_counts(db()), after_lock);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(PostingTest, ReviseKeepsTheOldStateAsASnapshotAndPostsTheNewOne) {
  const std::int64_t id = post(expense(1'000));
  EntryDraft changed = expense(1'500, "2026-03-12");
  changed.description = "Pazar";
  ASSERT_TRUE(revise_entry(db(), book_.id, id, changed, "tutar düzeltildi").has_value());

  const StoredEntry stored = load_entry(db(), book_.id, id).value();
  EXPECT_EQ(stored.status, EntryStatus::Posted);
  EXPECT_EQ(stored.revision, 2);
  EXPECT_EQ(stored.draft(), changed);
  EXPECT_EQ(query_text(db(), "SELECT snapshot_json FROM entry_revisions WHERE entry_id = " + std::to_string(id) +
                                 " AND revision = 1"),
            entry_snapshot_json(expense(1'000)));
  EXPECT_EQ(query_text(db(), "SELECT reason FROM entry_revisions"), "tutar düzeltildi");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(action) FROM (SELECT action FROM audit_log ORDER BY id)"),
            "CREATE,REOPEN,UPDATE");
  EXPECT_EQ(query_int(db(), "SELECT SUM(posted) FROM entry_lines"), 2);
  EXPECT_EQ(query_text(db(), "SELECT group_concat(entry_date) FROM entry_lines"), "2026-03-12,2026-03-12");
}

TEST_F(PostingTest, ReviseRefusals) {
  const std::int64_t posted_id = post(expense(1'000));
  const std::int64_t void_id = post(expense(2'000));
  ASSERT_TRUE(void_entry(db(), book_.id, void_id, "yanlış").has_value());
  const EntryDraft income =
      testing::two_line_draft(EntryKind::Income, date_of("2026-03-01"), book_.cash, book_.income, 5'000);
  struct Case {
    const char* name;
    std::int64_t entry_id;
    EntryDraft draft;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"unknown entry", 9999, expense(10), "entry_not_found"},
      {"voided entry", void_id, expense(10), "entry_not_editable"},
      {"other kind", posted_id, income, "entry_kind_is_fixed"},
      {"invalid draft", posted_id, draft_of(EntryKind::Expense, "2026-03-10", {plain_line(book_.expense, 10)}),
       "entry_too_few_lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ledger_counts(db());
    EXPECT_EQ(revise_entry(db(), book_.id, c.entry_id, c.draft, std::nullopt).error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
}

TEST_F(PostingTest, AReviseThatFailsHalfwayLeavesTheEntryAsItWas) {
  const std::int64_t id = post(expense(1'000));
  const auto before = ledger_counts(db());
  // Into a locked period: the header rewrite is refused after the snapshot and reopening.
  testing::lock_book(db(), book_.id, "2026-01-31");
  EXPECT_EQ(revise_entry(db(), book_.id, id, expense(500, "2026-01-15"), std::nullopt).error().code, "period_locked");
  exec_or_throw(db(), "UPDATE books SET lock_date = NULL");
  const auto unlocked = ledger_counts(db());
  EXPECT_EQ(unlocked.entries, before.entries);
  EXPECT_EQ(unlocked.revisions, before.revisions);
  EXPECT_EQ(unlocked.statuses, before.statuses);

  // An archived account refuses the new lines, after the old ones were deleted.
  exec_or_throw(db(), "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE id = " +
                          std::to_string(book_.bank.id));
  const auto archived = ledger_counts(db());
  EXPECT_EQ(revise_entry(db(), book_.id, id,
                         testing::two_line_draft(EntryKind::Expense, date_of("2026-03-10"), book_.expense, book_.bank, 7),
                         std::nullopt)
                .error()
                .code,
            "account_archived");
  EXPECT_EQ(ledger_counts(db()), archived);
  EXPECT_EQ(load_entry(db(), book_.id, id)->draft(), expense(1'000));
}

TEST_F(PostingTest, VoidMarksThePostedEntryAndRefusesOthers) {
  const std::int64_t id = post(expense(1'000));
  ASSERT_TRUE(void_entry(db(), book_.id, id, "yanlış kayıt").has_value());
  EXPECT_EQ(query_text(db(), "SELECT status || '|' || void_reason || '|' || (voided_at IS NOT NULL) FROM entries"),
            "VOID|yanlış kayıt|1");
  EXPECT_EQ(query_int(db(), "SELECT SUM(posted) FROM entry_lines"), 0);
  EXPECT_EQ(void_entry(db(), book_.id, id, "x").error().code, "entry_not_editable");
  EXPECT_EQ(void_entry(db(), book_.id, 9999, "x").error().code, "entry_not_found");

  const std::int64_t locked = post(expense(1'000, "2026-02-01"));
  testing::lock_book(db(), book_.id, "2026-02-28");
  EXPECT_EQ(void_entry(db(), book_.id, locked, "x").error().code, "period_locked");
  EXPECT_EQ(entry_status(db(), locked), "POSTED");
}

// Two books joined by one transfer between them.
class InterbookTest : public PostingTest {
 protected:
  void SetUp() override {
    other_ = testing::create_fixture_book(db(), "İş Defteri");
    const AccountRef here = testing::insert_test_account(db(), book_.id, AccountSubtype::Interbook, "Defterler Arası",
                                                         "TRY", true);
    const AccountRef there = testing::insert_test_account(db(), other_.id, AccountSubtype::Interbook,
                                                          "Defterler Arası", "TRY", true);
    out_ = post(testing::two_line_draft(EntryKind::Interbook, date_of("2026-03-05"), here, book_.cash, 700));
    in_ = post_entry(db(), other_.id,
                     testing::two_line_draft(EntryKind::Interbook, date_of("2026-03-05"), other_.cash, there, 700),
                     std::nullopt)
              .value()
              .entry_id;
    exec_or_throw(db(), "INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (" +
                            std::to_string(out_) + ", " + std::to_string(in_) + ", '2026-03-05T00:00:00Z')");
  }
  testing::FixtureBook other_;
  std::int64_t out_ = 0;
  std::int64_t in_ = 0;
};

TEST_F(InterbookTest, VoidAndRestoreCarryTheTwinInTheOtherBook) {
  ASSERT_TRUE(void_entry(db(), other_.id, in_, "iptal").has_value());
  EXPECT_EQ(entry_status(db(), out_), "VOID");
  EXPECT_EQ(entry_status(db(), in_), "VOID");
  ASSERT_TRUE(restore_entry(db(), book_.id, out_).has_value());
  EXPECT_EQ(entry_status(db(), out_), "POSTED");
  EXPECT_EQ(entry_status(db(), in_), "POSTED");
}

TEST_F(InterbookTest, ALockedTwinKeepsBothHalvesPosted) {
  testing::lock_book(db(), other_.id, "2026-03-31");
  EXPECT_EQ(void_entry(db(), book_.id, out_, "iptal").error().code, "period_locked");
  EXPECT_EQ(entry_status(db(), out_), "POSTED");
  EXPECT_EQ(entry_status(db(), in_), "POSTED");
}

// A sale on credit to a party, with helpers for its follow-up entries.
class FollowUpTest : public PostingTest {
 protected:
  void SetUp() override {
    party_ = testing::insert_test_party(db(), book_.id, "Ayşe");
    receivable_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar", "TRY", true);
    Line debt_line = plain_line(receivable_, 10'000);
    debt_line.party_id = party_;
    EntryDraft sale = draft_of(EntryKind::Income, "2026-03-01", {plain_line(book_.income, -10'000), debt_line});
    sale.party_id = party_;
    sale_ = post(sale);
    exec_or_throw(db(), "INSERT INTO debts (entry_id, book_id) VALUES (" + std::to_string(sale_) + ", " +
                            std::to_string(book_.id) + ")");
  }
  std::int64_t collect(Amount amount) {
    Line line = plain_line(receivable_, -amount);
    line.party_id = party_;
    return post(draft_of(EntryKind::Collection, "2026-03-05", {plain_line(book_.cash, amount), line}, sale_));
  }
  // A refund taken off the receivable (no money moves).
  std::int64_t refund_off_debt(Amount amount) {
    Line line = plain_line(receivable_, -amount);
    line.party_id = party_;
    return post(draft_of(EntryKind::Refund, "2026-03-06", {plain_line(book_.income, amount), line}, sale_));
  }
  // A refund paid back in cash.
  std::int64_t refund_in_cash(Amount amount) {
    return post(draft_of(EntryKind::Refund, "2026-03-06",
                         {plain_line(book_.income, amount), plain_line(book_.cash, -amount)}, sale_));
  }

  std::int64_t party_ = 0;
  AccountRef receivable_;
  std::int64_t sale_ = 0;
};

TEST_F(FollowUpTest, UndoRefusesWhileSomethingHangsOnTheEntry) {
  const std::int64_t collection = collect(4'000);
  EXPECT_EQ(undo_entry(db(), book_.id, sale_).error().code, "debt_has_payments");
  ASSERT_TRUE(undo_entry(db(), book_.id, collection).has_value());
  EXPECT_EQ(query_text(db(), "SELECT void_reason FROM entries WHERE id = " + std::to_string(collection)),
            "geri alındı");

  const std::int64_t refund = refund_off_debt(1'000);
  EXPECT_EQ(undo_entry(db(), book_.id, sale_).error().code, "entry_has_refunds");
  ASSERT_TRUE(undo_entry(db(), book_.id, refund).has_value());
  ASSERT_TRUE(undo_entry(db(), book_.id, sale_).has_value());
  EXPECT_EQ(undo_entry(db(), book_.id, sale_).error().code, "entry_not_editable");
  EXPECT_EQ(undo_entry(db(), book_.id, 9999).error().code, "entry_not_found");
}

TEST_F(FollowUpTest, UndoOfACollectionThatLeavesCashRefundsUncoveredIsRefused) {
  const std::int64_t collection = collect(4'000);
  refund_in_cash(3'000);
  const auto before = ledger_counts(db());
  // Without the collection the 3,000 given back in cash was never received.
  EXPECT_EQ(undo_entry(db(), book_.id, collection).error().code, "debt_has_refunds");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(FollowUpTest, UndoOfALoanWithPaymentsIsRefused) {
  const AccountRef loan_account =
      testing::insert_test_account(db(), book_.id, AccountSubtype::Loan, "Kredi", "TRY", false);
  const std::int64_t drawdown =
      post(testing::two_line_draft(EntryKind::LoanDrawdown, date_of("2026-03-01"), book_.bank, loan_account, 50'000));
  exec_or_throw(db(), "INSERT INTO loans (book_id, account_id, open_entry_id, name, mode, amount, term_count, "
                      "first_due, created_at) VALUES (" +
                          std::to_string(book_.id) + ", " + std::to_string(loan_account.id) + ", " +
                          std::to_string(drawdown) + ", 'Kredi', 'MANUAL', 50000, 10, '2026-04-01', 'x')");
  const std::int64_t loan_id = db().last_insert_rowid();
  const std::int64_t payment = post(
      testing::two_line_draft(EntryKind::LoanInstallment, date_of("2026-04-01"), loan_account, book_.bank, 50'000));
  exec_or_throw(db(), "INSERT INTO loan_payments (entry_id, book_id, loan_id, principal, interest, tax) VALUES (" +
                          std::to_string(payment) + ", " + std::to_string(book_.id) + ", " + std::to_string(loan_id) +
                          ", 50000, 0, 0)");
  EXPECT_EQ(undo_entry(db(), book_.id, drawdown).error().code, "loan_has_payments");

  // Once the payment is voided, the paid-off loan cannot take it back a second time.
  ASSERT_TRUE(void_entry(db(), book_.id, payment, "x").has_value());
  const std::int64_t payoff = post(
      testing::two_line_draft(EntryKind::LoanInstallment, date_of("2026-04-02"), loan_account, book_.bank, 50'000));
  exec_or_throw(db(), "INSERT INTO loan_payments (entry_id, book_id, loan_id, principal, interest, tax) VALUES (" +
                          std::to_string(payoff) + ", " + std::to_string(book_.id) + ", " + std::to_string(loan_id) +
                          ", 50000, 0, 0)");
  EXPECT_EQ(restore_entry(db(), book_.id, payment).error().code, "loan_already_closed");
  EXPECT_EQ(entry_status(db(), payment), "VOID");
}

TEST_F(FollowUpTest, RestoreChecksWhatTheEntryDependsOn) {
  // A refund cannot come back while the entry it refunds is voided.
  const std::int64_t refund = refund_off_debt(2'000);
  ASSERT_TRUE(void_entry(db(), book_.id, refund, "x").has_value());
  ASSERT_TRUE(void_entry(db(), book_.id, sale_, "x").has_value());
  EXPECT_EQ(restore_entry(db(), book_.id, refund).error().code, "restore_needs_original");
  ASSERT_TRUE(restore_entry(db(), book_.id, sale_).has_value());

  // Another refund took the room meanwhile.
  refund_off_debt(9'000);
  EXPECT_EQ(restore_entry(db(), book_.id, refund).error().code, "refund_exceeds_original");
  EXPECT_EQ(entry_status(db(), refund), "VOID");
  EXPECT_EQ(restore_entry(db(), book_.id, sale_).error().code, "entry_not_editable");
}

TEST_F(FollowUpTest, RestoringACollectionBeyondWhatIsOpenIsRefused) {
  const std::int64_t first = collect(6'000);
  ASSERT_TRUE(void_entry(db(), book_.id, first, "x").has_value());
  collect(6'000);
  const auto before = ledger_counts(db());
  EXPECT_EQ(restore_entry(db(), book_.id, first).error().code, "payment_exceeds_remaining");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(FollowUpTest, DebtFiguresBeyondSixtyFourBitsAreAnOverflowNotAWrongAnswer) {
  constexpr Amount kMax = std::numeric_limits<Amount>::max();
  const std::int64_t party = party_;
  Line big = plain_line(receivable_, kMax);
  big.party_id = party;
  EntryDraft sale = draft_of(EntryKind::Income, "2026-03-01", {plain_line(book_.income, -kMax), big});
  testing::forget_ledger_volume(db());
  const std::int64_t huge = post(sale);
  exec_or_throw(db(), "INSERT INTO debts (entry_id, book_id) VALUES (" + std::to_string(huge) + ", " +
                          std::to_string(book_.id) + ")");
  auto follow = [&](EntryKind kind, const AccountRef& other) {
    Line line = plain_line(receivable_, -kMax);
    line.party_id = party;
    testing::forget_ledger_volume(db());
    post(draft_of(kind, "2026-03-05", {plain_line(other, kMax), line}, huge));
  };
  const AccountRef bad_debt =
      testing::insert_test_account(db(), book_.id, AccountSubtype::BadDebt, "Şüpheli", "TRY", true);
  follow(EntryKind::Collection, book_.cash);
  follow(EntryKind::WriteOff, bad_debt);
  follow(EntryKind::Refund, book_.income);
  // amount - paid - written off - refunded = -2 * max: no 64-bit answer.
  EXPECT_EQ(check_debt_refunds(db(), book_.id, huge).error().code, "amount_overflow");
}

TEST_F(PostingTest, ForeignBalanceCheck) {
  const Book book = book_record();
  const AccountRef usd = book_.foreign_cash;
  AccountRef usd_bank = testing::insert_test_account(db(), book_.id, AccountSubtype::Bank, "Dolar Hesabı", "USD");
  AccountRef gold = testing::insert_test_account(db(), book_.id, AccountSubtype::Holding, "Altın", "XAU-GRAM");
  const AccountRef adjustment =
      testing::insert_test_account(db(), book_.id, AccountSubtype::Adjustment, "Düzeltme", "TRY", true);
  // 100 USD bought for 3,200 TRY into the cash account.
  post(draft_of(EntryKind::Opening, "2026-03-01",
                {foreign_line(usd, 320'000, 10'000, 32'000'000), plain_line(book_.opening, -320'000)}));
  // The bank account holds base value but no dollars.
  post(draft_of(EntryKind::Adjustment, "2026-03-02",
                {foreign_line(usd_bank, 500, 10, 50'000'000), plain_line(adjustment, -500)}));
  post(draft_of(EntryKind::Adjustment, "2026-03-03",
                {foreign_line(usd_bank, -100, -10, 10'000'000), plain_line(adjustment, 100)}));
  // The gold holding goes below zero, but holdings are not checked here.
  post(draft_of(EntryKind::Adjustment, "2026-03-02",
                {foreign_line(gold, -500, -1'000, 500'000), plain_line(adjustment, 500)}));

  struct Case {
    const char* name;
    std::vector<AccountRef> accounts;
    const char* code;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"consistent foreign cash", {usd}, ""},
      {"base-currency accounts are skipped", {book_.cash, book_.expense}, ""},
      {"holdings are skipped", {gold}, ""},
      {"base value without foreign money", {usd, usd_bank}, "foreign_history_conflict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status checked = check_foreign_balances(db(), book, c.accounts);
    EXPECT_EQ(checked ? std::string() : checked.error().code, c.code);
  }

  // Taking the dollars out without their cost leaves a negative foreign sum.
  const std::int64_t spent = post(draft_of(
      EntryKind::Expense, "2026-03-05", {plain_line(book_.expense, 100), foreign_line(usd, -100, -20'000, 500'000)}));
  EXPECT_EQ(check_foreign_balances(db(), book, std::vector<AccountRef>{usd}).error().code, "foreign_history_conflict");
  ASSERT_TRUE(void_entry(db(), book_.id, spent, "x").has_value());
  EXPECT_EQ(restore_entry(db(), book_.id, spent).error().code, "foreign_history_conflict");
  EXPECT_EQ(entry_status(db(), spent), "VOID");
}

}  // namespace
}  // namespace ov
