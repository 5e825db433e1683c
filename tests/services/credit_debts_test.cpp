// Debts and receivables: their views, order and totals, and opening,
// settling, correcting and writing them off on a real database.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/credit/debts.h"
#include "services/ledger/posting.h"
#include "services/ledger_fixture.h"
#include "storage/error.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using testing::date_of;
using testing::draft_of;
using testing::ledger_counts;
using testing::plain_line;
using testing::query_int;
using testing::query_text;

constexpr Amount kMax = std::numeric_limits<Amount>::max();

Debt row(std::int64_t id, std::string_view date, bool receivable, Amount amount, Amount paid = 0,
         std::optional<std::string_view> due = std::nullopt) {
  Debt debt;
  debt.id = id;
  debt.date = date_of(date);
  debt.kind = receivable ? EntryKind::ReceivableNew : EntryKind::PayableNew;
  debt.party_id = 1;
  debt.party_name = "Ayşe";
  debt.receivable = receivable;
  debt.amount = amount;
  debt.paid = paid;
  if (due) debt.due_date = date_of(*due);
  return debt;
}

// --- views -----------------------------------------------------------------------

TEST(DebtViewTest, RemainingDoneDaysLeftAndOverdue) {
  const Date today = date_of("2026-05-10");
  Debt written_off = row(1, "2026-01-01", true, 1000, 300, "2026-01-31");
  written_off.written_off = 700;
  Debt over_refunded = row(1, "2026-01-01", false, 1000, 800, "2026-01-31");
  over_refunded.refunded = 300;
  struct Case {
    const char* name;
    Debt debt;
    Amount remaining;
    bool done;
    std::optional<std::int64_t> days_left;
    bool overdue;
  };
  const std::vector<Case> cases = {
      {"paid in full", row(1, "2026-01-01", true, 1000, 1000, "2026-05-01"), 0, true, std::nullopt, false},
      {"written off after a part was paid", written_off, 0, true, std::nullopt, false},
      {"refunded beyond what was left", over_refunded, -100, true, std::nullopt, false},
      {"due today", row(1, "2026-01-01", true, 1000, 0, "2026-05-10"), 1000, false, 0, false},
      {"due yesterday", row(1, "2026-01-01", true, 1000, 400, "2026-05-09"), 600, false, -1, true},
      {"due next year", row(1, "2026-01-01", false, 1000, 0, "2027-05-10"), 1000, false, 365, false},
      {"no due date", row(1, "2020-01-01", true, 1000, 1), 999, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto view = debt_item_from_row(c.debt, today);
    ASSERT_TRUE(view.has_value()) << view.error().one_line();
    EXPECT_EQ(view->remaining, c.remaining);
    EXPECT_EQ(view->done, c.done);
    EXPECT_EQ(view->days_left, c.days_left);
    EXPECT_EQ(view->overdue, c.overdue);
    EXPECT_EQ(view->amount, c.debt.amount);
    EXPECT_EQ(view->paid, c.debt.paid);
  }
}

TEST(DebtViewTest, OriginFollowsTheOpeningKind) {
  struct Case {
    EntryKind kind;
    bool receivable;
    const char* origin;
  };
  const std::vector<Case> cases = {
      {EntryKind::Income, true, "SALE"},           {EntryKind::Expense, false, "PURCHASE"},
      {EntryKind::ReceivableNew, true, "LENT"},    {EntryKind::PayableNew, false, "BORROWED"},
      {EntryKind::Opening, true, "OLD_RECEIVABLE"}, {EntryKind::Opening, false, "OLD_PAYABLE"},
      {EntryKind::Adjustment, true, "OLD_RECEIVABLE"},
  };
  for (const Case& c : cases) {
    Debt debt = row(1, "2026-01-01", c.receivable, 10);
    debt.kind = c.kind;
    EXPECT_EQ(debt_item_from_row(debt, date_of("2026-01-01"))->origin, c.origin) << as_str(c.kind);
  }
}

TEST(DebtViewTest, OpenByDueDateThenOpenNewestFirstThenDone) {
  std::vector<Debt> rows = {
      row(1, "2026-01-05", true, 100, 100),                // done, older
      row(2, "2026-02-01", true, 100, 0),                  // open, no due date, older
      row(3, "2026-01-01", false, 100, 0, "2026-06-01"),   // open, due later
      row(4, "2026-01-01", true, 100, 0, "2026-04-01"),    // open, due first
      row(5, "2026-03-01", true, 100, 0),                  // open, no due date, newer
      row(6, "2026-01-01", true, 100, 0, "2026-06-01"),    // same due date as 3, higher id
      row(7, "2026-03-01", true, 100, 50),                 // same date as 5, higher id
      row(8, "2026-02-01", false, 100, 100, "2026-02-01"), // done, newer, its due date ignored
  };
  const auto views = build_debt_items(rows, date_of("2026-05-01"));
  ASSERT_TRUE(views.has_value());
  std::vector<std::int64_t> ids;
  for (const DebtView& view : *views) ids.push_back(view.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 6, 3, 7, 5, 2, 8, 1}));
}

TEST(DebtViewTest, ARemainingOutside64BitsIsRefused) {
  Debt debt = row(1, "2026-01-01", true, 0, kMax);
  debt.written_off = kMax;
  EXPECT_EQ(debt_item_from_row(debt, date_of("2026-01-01")).error().code, "amount_overflow");
  EXPECT_EQ(build_debt_items({row(2, "2026-01-01", true, 5), debt}, date_of("2026-01-01")).error().code,
            "amount_overflow");
}

// --- on a database -----------------------------------------------------------------

class DebtTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return load_book(db(), book_.id).value(); }

  // What the ledger's debt form does: the draft, its posting and the debt's
  // row in one unit of work.
  Result<PostingResult> open(std::string_view origin, Amount amount, std::optional<std::int64_t> account,
                             std::optional<std::string_view> description = std::nullopt) {
    return unit_of_work(db(), [&]() -> Result<PostingResult> {
      const EntryDraft draft = OV_TRY(
          debt_entry_draft(db(), book(), origin, party_, amount, date_of("2026-03-01"), description, account));
      const PostingResult posted = OV_TRY(post_entry(db(), book_.id, draft, std::nullopt));
      OV_TRY(upsert_debt_due_date(db(), book_.id, posted.entry_id, std::nullopt));
      return posted;
    });
  }
  std::int64_t opened(std::string_view origin, Amount amount, std::optional<std::int64_t> account) {
    const auto posted = open(origin, amount, account);
    if (!posted) throw std::runtime_error("open: " + posted.error().one_line());
    return posted->entry_id;
  }
  NewSettlement settlement(std::string amount, std::optional<std::int64_t> account,
                           std::optional<std::string> key = std::nullopt) {
    NewSettlement s;
    s.amount = std::move(amount);
    s.account_id = account;
    s.date = date_of("2026-03-20");
    s.idempotency_key = std::move(key);
    return s;
  }
  std::int64_t settle(std::int64_t debt, std::string amount) {
    const auto posted = post_debt_settlement(db(), book_.id, debt, settlement(std::move(amount), book_.cash.id));
    if (!posted) throw std::runtime_error("settle: " + posted.error().one_line());
    return posted->entry_id;
  }
  WriteOffInput write_off(std::optional<std::string> description = std::nullopt) {
    return WriteOffInput{.description = std::move(description), .idempotency_key = std::nullopt,
                         .date = date_of("2026-04-01")};
  }
  DebtView view(std::int64_t debt) {
    return debt_item_from_row(load_debt(db(), book_.id, debt).value(), date_of("2026-03-25")).value();
  }
  // Subtype, amount and party of each line, in line order.
  std::string lines_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT group_concat(a.subtype || ' ' || l.amount || COALESCE(' p' || l.party_id, ''), "
                            "', ') FROM (SELECT * FROM entry_lines WHERE entry_id = " +
                                std::to_string(entry_id) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }
  std::string header_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT kind || '|' || COALESCE(description, '-') || '|' || COALESCE(party_id, '-') || "
                            "'|' || COALESCE(related_entry_id, '-') FROM entries WHERE id = " +
                                std::to_string(entry_id));
  }
  std::string p() const { return std::to_string(party_); }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  std::int64_t party_ = testing::insert_test_party(database_.connection(), book_.id, "Ayşe");
};

TEST_F(DebtTest, OpeningEntriesOfEachOrigin) {
  struct Case {
    const char* origin;
    std::optional<std::int64_t> account;
    const char* kind;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"LENT", book_.cash.id, "RECEIVABLE_NEW", "RECEIVABLE 100000 p" + p() + ", CASH -100000"},
      {"BORROWED", book_.bank.id, "PAYABLE_NEW", "BANK 100000, PAYABLE -100000 p" + p()},
      {"OLD_RECEIVABLE", std::nullopt, "OPENING", "RECEIVABLE 100000 p" + p() + ", OPENING -100000"},
      // The account is not looked at for an old debt.
      {"OLD_PAYABLE", book_.card.id, "OPENING", "PAYABLE -100000 p" + p() + ", OPENING 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const auto posted = open(c.origin, 100000, c.account, "  eski borç ");
    ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
    EXPECT_EQ(lines_of(posted->entry_id), c.lines);
    EXPECT_EQ(header_of(posted->entry_id), std::string(c.kind) + "|  eski borç |" + p() + "|-");
  }
  EXPECT_EQ(query_text(db(), "SELECT group_concat(subtype || ':' || name || ':' || is_system, ',') FROM "
                             "(SELECT * FROM accounts WHERE subtype IN ('RECEIVABLE', 'PAYABLE') ORDER BY id)"),
            "RECEIVABLE:Alacaklar:1,PAYABLE:Borçlar:1");
  // A blank description is none.
  EXPECT_EQ(header_of(opened("OLD_PAYABLE", 25000, std::nullopt)), "OPENING|-|" + p() + "|-");
}

TEST_F(DebtTest, OpeningRefusals) {
  const AccountRef system_cash =
      testing::insert_test_account(db(), book_.id, AccountSubtype::Cash, "Sistem kasası", "TRY", true);
  struct Case {
    const char* name;
    const char* origin;
    Amount amount;
    std::optional<std::int64_t> account;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"lent without an account", "LENT", 1000, std::nullopt, "account_required"},
      {"borrowed without an account", "BORROWED", 1000, std::nullopt, "account_required"},
      {"into a card", "BORROWED", 1000, book_.card.id, "invalid_account_kind"},
      {"from a system cash account", "LENT", 1000, system_cash.id, "invalid_account_kind"},
      {"from a dollar account", "LENT", 1000, book_.foreign_cash.id, "debt_needs_base_account"},
      {"from another book's account", "LENT", 1000, 9999, "account_not_found"},
      {"sale", "SALE", 1000, book_.cash.id, "invalid_debt_origin"},
      {"purchase", "PURCHASE", 1000, book_.cash.id, "invalid_debt_origin"},
      {"lower case", "lent", 1000, book_.cash.id, "invalid_debt_origin"},
      {"zero amount", "LENT", 0, book_.cash.id, "amount_must_be_positive"},
      {"negative old debt", "OLD_RECEIVABLE", -5, std::nullopt, "amount_must_be_positive"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posted = open(c.origin, c.amount, c.account);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    // Not even the receivable or payable account made on the way remains.
    EXPECT_EQ(ledger_counts(db()), before);
  }
}

TEST_F(DebtTest, SettlementsUpToWhatRemains) {
  const std::int64_t debt = opened("LENT", 100000, book_.cash.id);
  const std::int64_t first = settle(debt, "400");
  EXPECT_EQ(lines_of(first), "CASH 40000, RECEIVABLE -40000 p" + p());
  EXPECT_EQ(header_of(first), "COLLECTION|-|" + p() + "|" + std::to_string(debt));

  struct Case {
    const char* amount;
    const char* code;  // empty: accepted
    Amount remaining_after;
  };
  const std::vector<Case> cases = {
      {"700", "payment_exceeds_remaining", 60000},
      {"600,01", "payment_exceeds_remaining", 60000},
      {"600", "", 0},
      {"0,01", "payment_exceeds_remaining", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const auto before = ledger_counts(db());
    const auto posted = post_debt_settlement(db(), book_.id, debt, settlement(c.amount, book_.cash.id));
    if (*c.code) {
      ASSERT_FALSE(posted.has_value());
      EXPECT_EQ(posted.error().code, c.code);
      EXPECT_EQ(ledger_counts(db()), before);
    } else {
      ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
    }
    EXPECT_EQ(view(debt).remaining, c.remaining_after);
  }
  EXPECT_TRUE(view(debt).done);
}

TEST_F(DebtTest, APayableIsPaidFromTheMoneyAccount) {
  const std::int64_t debt = opened("BORROWED", 50000, book_.bank.id);
  const auto posted = post_debt_settlement(db(), book_.id, debt, settlement("200", book_.bank.id));
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_EQ(lines_of(posted->entry_id), "PAYABLE 20000 p" + p() + ", BANK -20000");
  EXPECT_EQ(header_of(posted->entry_id), "PAYMENT|-|" + p() + "|" + std::to_string(debt));
  EXPECT_EQ(view(debt).remaining, 30000);
}

TEST_F(DebtTest, ARepeatedSettlementKeyAnswersTheFirstEntryEvenOnceClosed) {
  const std::int64_t debt = opened("LENT", 100000, book_.cash.id);
  const auto first = post_debt_settlement(db(), book_.id, debt, settlement("1000", book_.cash.id, "form-1"));
  ASSERT_TRUE(first.has_value()) << first.error().one_line();
  EXPECT_FALSE(first->duplicate);
  ASSERT_TRUE(view(debt).done);
  const auto before = ledger_counts(db());
  const auto again = post_debt_settlement(db(), book_.id, debt, settlement("1000", book_.cash.id, "form-1"));
  ASSERT_TRUE(again.has_value()) << again.error().one_line();
  EXPECT_EQ(*again, (PostingResult{.entry_id = first->entry_id, .duplicate = true}));
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(DebtTest, SettlementRefusals) {
  const std::int64_t debt = opened("LENT", 100000, book_.cash.id);
  struct Case {
    const char* name;
    std::int64_t debt;
    NewSettlement input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"a dollar account", debt, settlement("10", book_.foreign_cash.id), "debt_needs_base_account"},
      {"a card", debt, settlement("10", book_.card.id), "invalid_account_kind"},
      {"no account", debt, settlement("10", std::nullopt), "account_required"},
      {"zero", debt, settlement("0", book_.cash.id), "amount_must_be_positive"},
      // The amount is checked before the debt is even looked up.
      {"negative, unknown debt", 9999, settlement("-5", book_.cash.id), "amount_must_be_positive"},
      {"unreadable", debt, settlement("on", book_.cash.id), "invalid_amount"},
      {"three decimals", debt, settlement("1,005", book_.cash.id), "too_many_decimals"},
      {"unknown debt", 9999, settlement("10", book_.cash.id), "debt_not_found"},
      {"an entry that is no debt", testing::post_test_expense(db(), book_, "2026-03-01", 500),
       settlement("10", book_.cash.id), "debt_not_found"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posted = post_debt_settlement(db(), book_.id, c.debt, c.input);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
  }
  EXPECT_EQ(ledger_counts(db()), before);
  EXPECT_EQ(post_debt_settlement(db(), 9999, debt, settlement("10", book_.cash.id)).error().code, "not_found");
}

TEST_F(DebtTest, WriteOffTakesAllThatRemains) {
  const std::int64_t debt = opened("LENT", 100000, book_.cash.id);
  settle(debt, "300");
  const auto posted = post_debt_write_off(db(), book_.id, debt, write_off("  batık alacak  "));
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_EQ(lines_of(posted->entry_id), "BAD_DEBT 70000, RECEIVABLE -70000 p" + p());
  EXPECT_EQ(header_of(posted->entry_id), "WRITE_OFF|batık alacak|" + p() + "|" + std::to_string(debt));
  EXPECT_EQ(query_text(db(), "SELECT name || ':' || is_system FROM accounts WHERE subtype = 'BAD_DEBT'"),
            "Tahsil edilemeyen alacak:1");
  const DebtView after = view(debt);
  EXPECT_EQ(after.written_off, 70000);
  EXPECT_EQ(after.remaining, 0);
  EXPECT_TRUE(after.done);

  const auto before = ledger_counts(db());
  EXPECT_EQ(post_debt_write_off(db(), book_.id, debt, write_off()).error().code, "debt_already_closed");
  const std::int64_t payable = opened("BORROWED", 1000, book_.cash.id);
  EXPECT_EQ(post_debt_write_off(db(), book_.id, payable, write_off()).error().code, "write_off_needs_receivable");
  EXPECT_EQ(post_debt_write_off(db(), book_.id, 9999, write_off()).error().code, "debt_not_found");
  EXPECT_EQ(ledger_counts(db()).entries, before.entries + 1);  // the payable only
}

TEST_F(DebtTest, AWriteOffWithoutADescriptionNamesTheParty) {
  for (const std::optional<std::string>& typed : {std::optional<std::string>(), std::optional<std::string>(" \t ")}) {
    const std::int64_t debt = opened("OLD_RECEIVABLE", 5000, std::nullopt);
    const auto posted = post_debt_write_off(db(), book_.id, debt, write_off(typed));
    ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
    EXPECT_EQ(query_text(db(), "SELECT description FROM entries WHERE id = " + std::to_string(posted->entry_id)),
              "Ayşe · tahsil edilemedi");
  }
}

TEST_F(DebtTest, ARepeatedWriteOffKeyAnswersTheFirstEntry) {
  const std::int64_t debt = opened("LENT", 1000, book_.cash.id);
  WriteOffInput input = write_off();
  input.idempotency_key = "w-1";
  const auto first = post_debt_write_off(db(), book_.id, debt, input);
  ASSERT_TRUE(first.has_value()) << first.error().one_line();
  const auto again = post_debt_write_off(db(), book_.id, debt, input);
  ASSERT_TRUE(again.has_value()) << again.error().one_line();
  EXPECT_EQ(*again, (PostingResult{.entry_id = first->entry_id, .duplicate = true}));
}

TEST_F(DebtTest, EditingKeepsTheDebtAboveWhatWasSettled) {
  const std::int64_t debt = opened("LENT", 100000, book_.cash.id);
  settle(debt, "600");
  DebtUpdate update{.account_id = book_.bank.id, .amount = "500", .description = "düzeltildi",
                    .date = date_of("2026-03-05"), .due_date = date_of("2026-06-30")};
  const auto before = ledger_counts(db());
  EXPECT_EQ(edit_debt(db(), book_.id, debt, update).error().code, "debt_below_paid");
  EXPECT_EQ(ledger_counts(db()), before);

  update.amount = "600";
  ASSERT_TRUE(edit_debt(db(), book_.id, debt, update).has_value());
  EXPECT_EQ(lines_of(debt), "RECEIVABLE 60000 p" + p() + ", BANK -60000");
  EXPECT_EQ(header_of(debt), "RECEIVABLE_NEW|düzeltildi|" + p() + "|-");
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM entry_revisions WHERE entry_id = " + std::to_string(debt)), 1);
  const DebtView after = view(debt);
  EXPECT_TRUE(after.done);
  EXPECT_EQ(after.date, date_of("2026-03-05"));
  EXPECT_EQ(after.due_date, date_of("2026-06-30"));

  update.amount = "700";
  update.due_date = std::nullopt;
  ASSERT_TRUE(edit_debt(db(), book_.id, debt, update).has_value());
  EXPECT_EQ(view(debt).due_date, std::nullopt);
  EXPECT_EQ(view(debt).remaining, 10000);
}

TEST_F(DebtTest, EditRefusals) {
  const std::int64_t lent = opened("LENT", 100000, book_.cash.id);
  // A sale on credit: the receivable line stands against an income category.
  const AccountRef receivable = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Satış");
  Line debt_line = plain_line(receivable, 30000);
  debt_line.party_id = party_;
  const std::int64_t sale = testing::post_test_entry(
      db(), book_.id, draft_of(EntryKind::Income, "2026-03-01", {debt_line, plain_line(book_.income, -30000)}));
  ASSERT_TRUE(upsert_debt_due_date(db(), book_.id, sale, std::nullopt).has_value());
  ASSERT_EQ(view(sale).origin, "SALE");

  auto update = [&](std::string amount, std::optional<std::int64_t> account) {
    return DebtUpdate{.account_id = account, .amount = std::move(amount), .description = std::nullopt,
                      .date = date_of("2026-03-01"), .due_date = std::nullopt};
  };
  struct Case {
    const char* name;
    std::int64_t debt;
    DebtUpdate input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"a sale", sale, update("100", book_.cash.id), "debt_edit_in_transaction_form"},
      {"zero", lent, update("0", book_.cash.id), "amount_must_be_positive"},
      {"no account", lent, update("100", std::nullopt), "account_required"},
      {"a dollar account", lent, update("100", book_.foreign_cash.id), "debt_needs_base_account"},
      {"unknown debt", 9999, update("100", book_.cash.id), "debt_not_found"},
  };
  const auto before = ledger_counts(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto edited = edit_debt(db(), book_.id, c.debt, c.input);
    ASSERT_FALSE(edited.has_value());
    EXPECT_EQ(edited.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
}

TEST_F(DebtTest, ListTotalsOnlyOpenDebtsAndFollowsVoidedEntries) {
  const std::int64_t lent = opened("LENT", 100000, book_.cash.id);
  const std::int64_t collection = settle(lent, "400");
  const std::int64_t borrowed = opened("BORROWED", 25000, book_.cash.id);
  const std::int64_t closed = opened("OLD_RECEIVABLE", 7000, std::nullopt);
  settle(closed, "70");
  const std::int64_t voided = opened("OLD_PAYABLE", 9000, std::nullopt);
  ASSERT_TRUE(void_entry(db(), book_.id, voided, "yanlış").has_value());

  auto list = load_debt_list(db(), book_.id, date_of("2026-03-25"));
  ASSERT_TRUE(list.has_value()) << list.error().one_line();
  EXPECT_EQ(list->currency, "TRY");
  std::vector<std::int64_t> ids;
  for (const DebtView& v : list->debts) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{borrowed, lent, closed}));
  EXPECT_EQ(list->receivable_total, 100000);
  EXPECT_EQ(list->receivable_remaining, 60000);
  EXPECT_EQ(list->payable_total, 25000);
  EXPECT_EQ(list->payable_remaining, 25000);

  // A voided collection counts no more.
  ASSERT_TRUE(void_entry(db(), book_.id, collection, "iade").has_value());
  list = load_debt_list(db(), book_.id, date_of("2026-03-25"));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->receivable_remaining, 100000);
  EXPECT_EQ(view(lent).paid, 0);
}

TEST_F(DebtTest, AnEmptyBookAndAnUnknownOne) {
  const auto list = load_debt_list(db(), book_.id, date_of("2026-03-25"));
  ASSERT_TRUE(list.has_value());
  DebtList empty;
  empty.currency = "TRY";
  EXPECT_EQ(*list, empty);
  EXPECT_EQ(load_debt_list(db(), 9999, date_of("2026-03-25")).error().code, "not_found");
}

TEST_F(DebtTest, AListTotalOutside64BitsIsRefused) {
  // Two receivables of the largest amount: each fits, their sum does not.
  for (int i = 0; i < 2; ++i) {
    testing::forget_ledger_volume(db());
    opened("OLD_RECEIVABLE", kMax / 2 + 1, std::nullopt);
  }
  EXPECT_EQ(load_debt_list(db(), book_.id, date_of("2026-03-25")).error().code, "amount_overflow");
}

}  // namespace
}  // namespace ov
