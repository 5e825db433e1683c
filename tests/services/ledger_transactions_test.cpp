// Income and expense transactions, refunds and debts on a real database.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "services/ledger/transactions.h"
#include "services/ledger_fixture.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using testing::date_of;
using testing::draft_of;
using testing::entry_status;
using testing::exec_or_throw;
using testing::ledger_counts;
using testing::plain_line;
using testing::query_int;
using testing::query_text;

class TransactionTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  NewTransaction input(std::string amount, std::int64_t category, std::int64_t account) {
    NewTransaction t;
    t.amount = std::move(amount);
    t.category_id = category;
    t.account_id = account;
    t.date = date_of("2026-03-10");
    return t;
  }
  NewTransaction expense(std::string amount) { return input(std::move(amount), book_.expense.id, book_.cash.id); }
  NewTransaction income(std::string amount) { return input(std::move(amount), book_.income.id, book_.cash.id); }
  NewTransaction deferred_income(std::string amount) {
    NewTransaction t = input(std::move(amount), book_.income.id, 0);
    t.party_id = party_;
    t.deferred = DeferredInput{.due_date = date_of("2026-04-30")};
    return t;
  }

  std::int64_t post(bool is_income, const NewTransaction& t) {
    const auto posted = post_transaction(db(), book_.id, is_income, t);
    if (!posted) throw std::runtime_error("post_transaction: " + posted.error().one_line());
    return posted->entry_id;
  }
  // Signed amounts of the entry's lines with their account subtypes, in line order.
  std::string lines_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT group_concat(a.subtype || ' ' || l.amount || COALESCE(' ' || l.foreign_amount, ''), "
                            "', ') FROM (SELECT * FROM entry_lines WHERE entry_id = " +
                                std::to_string(entry_id) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }
  TransactionDetail detail(std::int64_t entry_id) { return load_transaction(db(), book_.id, entry_id).value(); }
  NewRefund refund(std::string amount, std::int64_t account) {
    NewRefund r;
    r.amount = std::move(amount);
    r.account_id = account;
    r.date = date_of("2026-03-15");
    return r;
  }
  NewDebt debt(std::string origin, std::string amount) {
    NewDebt d;
    d.origin = std::move(origin);
    d.party_id = party_;
    d.amount = std::move(amount);
    d.date = date_of("2026-03-02");
    return d;
  }
  std::int64_t collect(std::int64_t sale, Amount amount) {
    const AccountRef receivable = load_account_ref_of("RECEIVABLE");
    Line line = plain_line(receivable, -amount);
    line.party_id = party_;
    return testing::post_test_entry(
        db(), book_.id, draft_of(EntryKind::Collection, "2026-03-12", {plain_line(book_.cash, amount), line}, sale));
  }
  AccountRef load_account_ref_of(std::string_view subtype) {
    const std::int64_t id = query_int(db(), "SELECT id FROM accounts WHERE subtype = '" + std::string(subtype) + "'");
    return AccountRef{.id = id, .subtype = parse_account_subtype(subtype).value(), .currency = "TRY"};
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  std::int64_t party_ = testing::insert_test_party(database_.connection(), book_.id, "Ayşe");
};

TEST_F(TransactionTest, PostsIncomeAndExpenseWithTheirLines) {
  NewTransaction with_output_vat = income("100");
  with_output_vat.vat = VatInput{.rate_percent = "20", .included = false, .deductible = true};
  NewTransaction with_input_vat = expense("120");
  with_input_vat.vat = VatInput{.rate_percent = "20", .included = true, .deductible = true};
  NewTransaction cost_vat = expense("120");
  cost_vat.vat = VatInput{.rate_percent = "20", .included = true, .deductible = false};
  // 100,00 USD held at a cost of 3.200,00: 10,00 of them cost 320,00.
  testing::hold_foreign(db(), book_, 10'000, 320'000);
  NewTransaction from_dollars = input("10", book_.expense.id, book_.foreign_cash.id);
  from_dollars.rate = "32,5";
  NewTransaction on_card = input("600", book_.expense.id, book_.card.id);
  on_card.installments = 120;

  struct Case {
    const char* name;
    bool income;
    NewTransaction input;
    const char* lines;
  };
  const std::vector<Case> cases = {
      {"plain expense", false, expense("125,50"), "EXPENSE_CATEGORY 12550, CASH -12550"},
      {"plain income", true, income("1.000"), "INCOME_CATEGORY -100000, CASH 100000"},
      {"income with VAT on top", true, with_output_vat, "INCOME_CATEGORY -10000, VAT_OUTPUT -2000, CASH 12000"},
      {"expense with deductible VAT inside", false, with_input_vat,
       "EXPENSE_CATEGORY 10000, VAT_INPUT 2000, CASH -12000"},
      {"VAT that stays part of the cost", false, cost_vat, "EXPENSE_CATEGORY 12000, CASH -12000"},
      {"expense from a dollar account", false, from_dollars,
       "EXPENSE_CATEGORY 32500, CASH -32000 -1000, REALIZED_GAIN -500"},
      {"card purchase in 120 instalments", false, on_card, "EXPENSE_CATEGORY 60000, CREDIT_CARD -60000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posted = post_transaction(db(), book_.id, c.income, c.input);
    ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
    EXPECT_FALSE(posted->duplicate);
    EXPECT_EQ(lines_of(posted->entry_id), c.lines);
    EXPECT_EQ(entry_status(db(), posted->entry_id), "POSTED");
  }
  EXPECT_EQ(query_text(db(), "SELECT name || '|' || is_system FROM accounts WHERE subtype = 'VAT_OUTPUT'"),
            "Hesaplanan KDV|1");
}

TEST_F(TransactionTest, RefusalsLeaveNothingBehind) {
  auto with = [&](NewTransaction t, auto change) {
    change(t);
    return t;
  };
  const AccountRef system_income =
      testing::insert_test_account(db(), book_.id, AccountSubtype::IncomeCategory, "Sistem", "TRY", true);
  struct Case {
    const char* name;
    bool income;
    NewTransaction input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"expense category on an income", true, input("10", book_.expense.id, book_.cash.id), "category_mismatch"},
      {"system category", true, input("10", system_income.id, book_.cash.id), "category_mismatch"},
      {"unknown category", false, input("10", 9999, book_.cash.id), "account_not_found"},
      {"unknown account", false, input("10", book_.expense.id, 9999), "account_not_found"},
      {"income onto a card", true, input("10", book_.income.id, book_.card.id), "invalid_account_kind"},
      {"system account", false, input("10", book_.expense.id, book_.opening.id), "invalid_account_kind"},
      {"deferred without a party", true, with(deferred_income("10"), [](NewTransaction& t) { t.party_id.reset(); }),
       "party_required"},
      {"unreadable amount", false, expense("on lira"), "invalid_amount"},
      {"zero amount", false, expense("0"), "amount_must_be_positive"},
      {"foreign without a rate", false, input("10", book_.expense.id, book_.foreign_cash.id), "exchange_rate_required"},
      {"foreign with VAT", false,
       with(input("10", book_.expense.id, book_.foreign_cash.id),
            [](NewTransaction& t) {
              t.rate = "30";
              t.vat = VatInput{.rate_percent = "20"};
            }),
       "vat_not_supported_for_foreign"},
      {"foreign with a bad rate", false,
       with(input("10", book_.expense.id, book_.foreign_cash.id), [](NewTransaction& t) { t.rate = "0"; }),
       "invalid_exchange_rate"},
      {"rate on a base account", false, with(expense("10"), [](NewTransaction& t) { t.rate = "30"; }),
       "exchange_rate_not_expected"},
      {"bad VAT percent", false, with(expense("10"), [](NewTransaction& t) { t.vat = VatInput{.rate_percent = "0"}; }),
       "invalid_tax_rate"},
      {"121 instalments", false,
       with(input("10", book_.expense.id, book_.card.id), [](NewTransaction& t) { t.installments = 121; }),
       "invalid_installment_count"},
      {"negative instalments", false,
       with(input("10", book_.expense.id, book_.card.id), [](NewTransaction& t) { t.installments = -1; }),
       "invalid_installment_count"},
      {"instalments from cash", false, with(expense("10"), [](NewTransaction& t) { t.installments = 3; }),
       "installments_need_card"},
      {"locked period", false, with(expense("10"), [](NewTransaction& t) { t.date = date_of("2026-01-15"); }),
       "period_locked"},
  };
  testing::lock_book(db(), book_.id, "2026-01-31");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ledger_counts(db());
    const auto posted = post_transaction(db(), book_.id, c.income, c.input);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
  EXPECT_EQ(post_transaction(db(), 9999, false, expense("10")).error().code, "not_found");
}

TEST_F(TransactionTest, OneKeyPostsOnceAndAnotherKindsKeyIsRefused) {
  NewTransaction t = deferred_income("250");
  t.idempotency_key = "form-7";
  const std::int64_t first = post(true, t);
  const auto again = post_transaction(db(), book_.id, true, t);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, (PostingResult{.entry_id = first, .duplicate = true}));
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM entries"), 1);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM debts"), 1);

  // A loan drawdown posted under a key; an expense form that sends the same key
  // must not be told its expense is that loan.
  const AccountRef loan = testing::insert_test_account(db(), book_.id, AccountSubtype::Loan, "Kredi");
  testing::post_test_entry(
      db(), book_.id, testing::two_line_draft(EntryKind::LoanDrawdown, date_of("2026-03-01"), book_.bank, loan, 9'000),
      "loan-key");
  NewTransaction reused = expense("10");
  reused.idempotency_key = "loan-key";
  const auto before = ledger_counts(db());
  EXPECT_EQ(post_transaction(db(), book_.id, false, reused).error().code, "duplicate_request");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(TransactionTest, AFailureAfterPostingRollsBackTheEntryAndTheAccountsItMade) {
  exec_or_throw(db(), "CREATE TEMP TRIGGER fail_debt BEFORE INSERT ON debts BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const auto before = ledger_counts(db());
  ASSERT_FALSE(post_transaction(db(), book_.id, true, deferred_income("250")).has_value());
  EXPECT_EQ(ledger_counts(db()), before);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM accounts WHERE subtype = 'RECEIVABLE'"), 0);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(TransactionTest, LoadsWhatTheFormShows) {
  NewTransaction with_vat = expense("120");
  with_vat.vat = VatInput{.rate_percent = "8,25", .included = true, .deductible = true};
  with_vat.description = "Pazar";
  const TransactionDetail plain = detail(post(false, with_vat));
  EXPECT_FALSE(plain.income);
  EXPECT_EQ(plain.amount_text, "120,00");
  EXPECT_EQ(plain.description, "Pazar");
  EXPECT_EQ(plain.category_id, book_.expense.id);
  EXPECT_EQ(plain.account_id, book_.cash.id);
  EXPECT_EQ(plain.vat, (TransactionVat{.rate_percent = "8,25", .deductible = true}));
  EXPECT_EQ(plain.rate_text, std::nullopt);
  EXPECT_TRUE(plain.editable);
  EXPECT_TRUE(plain.can_refund);
  EXPECT_EQ(plain.refundable_text, "120,00");
  EXPECT_EQ(plain.refund_currency, "TRY");
  EXPECT_FALSE(plain.deferred);
  EXPECT_EQ(plain.installments, 1);
  EXPECT_EQ(plain.refund_open_text, std::nullopt);

  testing::hold_foreign(db(), book_, 10'000, 320'000);
  NewTransaction from_dollars = input("10", book_.expense.id, book_.foreign_cash.id);
  from_dollars.rate = "32,5";
  const TransactionDetail foreign = detail(post(false, from_dollars));
  EXPECT_EQ(foreign.amount_text, "10,00");
  EXPECT_EQ(foreign.rate_text, "32,5");
  EXPECT_EQ(foreign.refund_currency, "USD");
  EXPECT_TRUE(foreign.refund_account_fixed);
  EXPECT_EQ(foreign.refundable_text, "10,00");

  const std::int64_t sale = post(true, deferred_income("500"));
  collect(sale, 20'000);
  const TransactionDetail credit = detail(sale);
  EXPECT_TRUE(credit.income);
  EXPECT_TRUE(credit.deferred);
  EXPECT_EQ(credit.due_date, date_of("2026-04-30"));
  EXPECT_EQ(credit.party_id, party_);
  EXPECT_EQ(credit.refund_open_text, "300,00");
  EXPECT_EQ(credit.refund_paid_text, "200,00");
}

TEST_F(TransactionTest, LoadRefusals) {
  EXPECT_EQ(load_transaction(db(), book_.id, 9999).error().code, "entry_not_found");
  const std::int64_t transfer = testing::post_test_entry(
      db(), book_.id, testing::two_line_draft(EntryKind::Transfer, date_of("2026-03-01"), book_.bank, book_.cash, 10));
  EXPECT_EQ(load_transaction(db(), book_.id, transfer).error().code, "entry_kind_is_fixed");
  const AccountRef vat_output = testing::insert_test_account(db(), book_.id, AccountSubtype::VatOutput, "KDV");
  const std::int64_t no_money = testing::post_test_entry(
      db(), book_.id, draft_of(EntryKind::Income, "2026-03-01", {plain_line(book_.income, -10), plain_line(vat_output, 10)}));
  const auto incomplete = load_transaction(db(), book_.id, no_money);
  EXPECT_EQ(incomplete.error(), AppError::integrity("entry_lines_incomplete"));
}

TEST_F(TransactionTest, ReviseRebuildsTheEntry) {
  const std::int64_t id = post(false, expense("100"));
  NewTransaction changed = input("150", book_.expense.id, book_.bank.id);
  changed.date = date_of("2026-03-11");
  ASSERT_TRUE(revise_transaction(db(), book_.id, id, changed).has_value());
  EXPECT_EQ(lines_of(id), "EXPENSE_CATEGORY 15000, BANK -15000");
  const TransactionDetail after = detail(id);
  EXPECT_EQ(after.revision, 2);
  EXPECT_EQ(after.date, date_of("2026-03-11"));

  // The instalment count stands beside a card purchase and follows its edits.
  NewTransaction on_card = input("600", book_.expense.id, book_.card.id);
  on_card.installments = 6;
  const std::int64_t purchase = post(false, on_card);
  EXPECT_EQ(detail(purchase).installments, 6);
  on_card.installments = 3;
  ASSERT_TRUE(revise_transaction(db(), book_.id, purchase, on_card).has_value());
  EXPECT_EQ(detail(purchase).installments, 3);
  on_card.installments.reset();
  ASSERT_TRUE(revise_transaction(db(), book_.id, purchase, on_card).has_value());
  EXPECT_EQ(detail(purchase).installments, 1);

  const std::int64_t sale = post(true, deferred_income("500"));
  NewTransaction later = deferred_income("600");
  later.deferred = DeferredInput{.due_date = std::nullopt};
  ASSERT_TRUE(revise_transaction(db(), book_.id, sale, later).has_value());
  EXPECT_EQ(detail(sale).due_date, std::nullopt);
  EXPECT_EQ(detail(sale).amount_text, "600,00");
}

TEST_F(TransactionTest, ReviseRefusals) {
  const std::int64_t plain = post(false, expense("100"));
  const std::int64_t refunded = post(false, expense("100"));
  ASSERT_TRUE(create_refund(db(), book_.id, refunded, refund("10", book_.cash.id)).has_value());
  const std::int64_t sale = post(true, deferred_income("500"));
  collect(sale, 30'000);
  const std::int64_t transfer = testing::post_test_entry(
      db(), book_.id, testing::two_line_draft(EntryKind::Transfer, date_of("2026-03-01"), book_.bank, book_.cash, 10));
  const std::int64_t other_party = testing::insert_test_party(db(), book_.id, "Mehmet");
  NewTransaction other_debtor = deferred_income("500");
  other_debtor.party_id = other_party;

  struct Case {
    const char* name;
    std::int64_t entry;
    bool income;
    NewTransaction input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"unknown entry", 9999, false, expense("10"), "entry_not_found"},
      {"a transfer", transfer, false, expense("10"), "entry_kind_is_fixed"},
      {"has refunds", refunded, false, expense("10"), "entry_has_refunds"},
      {"paid entry made deferred", plain, false, deferred_income("10"), "deferred_is_fixed"},
      {"deferred entry made paid", sale, true, income("500"), "deferred_is_fixed"},
      {"debt moved to another party", sale, true, other_debtor, "debt_party_is_fixed"},
      {"debt below what was paid", sale, true, deferred_income("299,99"), "debt_below_paid"},
      {"draft refusal", plain, false, expense("0"), "amount_must_be_positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ledger_counts(db());
    EXPECT_EQ(revise_transaction(db(), book_.id, c.entry, c.input).error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
}

TEST_F(TransactionTest, RefundsReverseTheEntryUpToWhatIsLeft) {
  NewTransaction with_vat = expense("120");
  with_vat.vat = VatInput{.rate_percent = "20", .included = true, .deductible = true};
  const std::int64_t id = post(false, with_vat);
  NewRefund back = refund("60", book_.bank.id);
  back.idempotency_key = "refund-1";
  const auto first = create_refund(db(), book_.id, id, back);
  ASSERT_TRUE(first.has_value()) << first.error().one_line();
  EXPECT_EQ(lines_of(first->entry_id), "EXPENSE_CATEGORY -5000, VAT_INPUT -1000, BANK 6000");
  EXPECT_EQ(query_int(db(), "SELECT related_entry_id FROM entries WHERE id = " + std::to_string(first->entry_id)), id);
  EXPECT_EQ(create_refund(db(), book_.id, id, back)->duplicate, true);
  EXPECT_EQ(detail(id).refunded, 6'000);
  EXPECT_EQ(detail(id).refundable_text, "60,00");

  EXPECT_EQ(create_refund(db(), book_.id, id, refund("60,01", book_.cash.id)).error().code, "refund_exceeds_original");
  ASSERT_TRUE(create_refund(db(), book_.id, id, refund("60", book_.cash.id)).has_value());
  EXPECT_FALSE(detail(id).can_refund);
  EXPECT_EQ(detail(id).refundable_text, "0,00");
}

TEST_F(TransactionTest, AForeignRefundGoesBackToItsAccountAtItsRate) {
  testing::hold_foreign(db(), book_, 10'000, 320'000);
  NewTransaction from_dollars = input("10", book_.expense.id, book_.foreign_cash.id);
  from_dollars.rate = "32,55";
  const std::int64_t id = post(false, from_dollars);
  EXPECT_EQ(lines_of(id), "EXPENSE_CATEGORY 32550, CASH -32000 -1000, REALIZED_GAIN -550");
  EXPECT_EQ(create_refund(db(), book_.id, id, refund("1", book_.cash.id)).error().code, "refund_account_is_fixed");
  const PostingResult part = create_refund(db(), book_.id, id, refund("3,33", book_.foreign_cash.id)).value();
  EXPECT_EQ(lines_of(part.entry_id), "EXPENSE_CATEGORY -10839, CASH 10839 333");
  // The rest returns exactly what the entry cost, leaving no rounding residue.
  const PostingResult rest = create_refund(db(), book_.id, id, refund("6,67", book_.foreign_cash.id)).value();
  EXPECT_EQ(lines_of(rest.entry_id), "EXPENSE_CATEGORY -21711, CASH 21711 667");
  // The expense is taken back whole; the dollars come back at its rate.
  EXPECT_EQ(query_int(db(), "SELECT SUM(amount) FROM entry_lines WHERE account_id = " +
                                std::to_string(book_.expense.id) + " AND posted = 1"),
            0);
  EXPECT_EQ(query_int(db(), "SELECT SUM(amount) FROM entry_lines WHERE account_id = " +
                                std::to_string(book_.foreign_cash.id) + " AND posted = 1"),
            320'000 - 32'000 + 32'550);
}

TEST_F(TransactionTest, RefundRefusals) {
  const std::int64_t plain = post(true, income("100"));
  const std::int64_t voided = post(false, expense("100"));
  exec_or_throw(db(), "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = " + std::to_string(voided));
  const std::int64_t transfer = testing::post_test_entry(
      db(), book_.id, testing::two_line_draft(EntryKind::Transfer, date_of("2026-03-01"), book_.bank, book_.cash, 10));
  const std::int64_t sale = post(true, deferred_income("500"));
  collect(sale, 10'000);
  NewRefund off_debt = refund("400,01", 0);
  off_debt.from_open_balance = true;

  struct Case {
    const char* name;
    std::int64_t entry;
    NewRefund input;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"unknown entry", 9999, refund("1", book_.cash.id), "entry_not_found"},
      {"voided entry", voided, refund("1", book_.cash.id), "refund_original_invalid"},
      {"a transfer", transfer, refund("1", book_.cash.id), "refund_original_invalid"},
      {"income paid back from a card", plain, refund("1", book_.card.id), "invalid_account_kind"},
      {"paid back from a dollar account", plain, refund("1", book_.foreign_cash.id), "invalid_account_kind"},
      {"zero", plain, refund("0", book_.cash.id), "amount_must_be_positive"},
      {"more than the entry", plain, refund("100,01", book_.cash.id), "refund_exceeds_original"},
      {"more than is open", sale, off_debt, "refund_exceeds_open_balance"},
      {"more than was paid", sale, refund("100,01", book_.cash.id), "refund_exceeds_paid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = ledger_counts(db());
    EXPECT_EQ(create_refund(db(), book_.id, c.entry, c.input).error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
  }
  NewRefund all_open = refund("400", 0);
  all_open.from_open_balance = true;
  ASSERT_TRUE(create_refund(db(), book_.id, sale, all_open).has_value());
  ASSERT_TRUE(create_refund(db(), book_.id, sale, refund("100", book_.cash.id)).has_value());
  EXPECT_FALSE(detail(sale).can_refund);
}

TEST_F(TransactionTest, DebtsOnCreditGoThroughTheTransaction) {
  NewDebt purchase = debt("PURCHASE", "750");
  purchase.due_date = date_of("2026-05-01");
  EXPECT_EQ(create_debt(db(), book_.id, purchase).error().code, "category_required");
  purchase.category_id = book_.expense.id;
  purchase.idempotency_key = "debt-1";
  const PostingResult posted = create_debt(db(), book_.id, purchase).value();
  EXPECT_EQ(lines_of(posted.entry_id), "EXPENSE_CATEGORY 75000, PAYABLE -75000");
  EXPECT_EQ(query_text(db(), "SELECT due_date FROM debts"), "2026-05-01");
  EXPECT_TRUE(create_debt(db(), book_.id, purchase)->duplicate);

  EXPECT_EQ(create_debt(db(), book_.id, debt("LENT", "0")).error().code, "amount_must_be_positive");
  EXPECT_EQ(create_debt(db(), book_.id, debt("GIFT", "10")).error().code, "invalid_debt_origin");
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM entries"), 1);
}

TEST_F(TransactionTest, MoneyLentIsPostedWithItsDueDateOnce) {
  NewDebt lent = debt("LENT", "250");
  lent.account_id = book_.cash.id;
  lent.due_date = date_of("2026-06-30");
  lent.idempotency_key = "lent-1";
  const PostingResult posted = create_debt(db(), book_.id, lent).value();
  EXPECT_FALSE(posted.duplicate);
  EXPECT_EQ(query_text(db(), "SELECT kind FROM entries WHERE id = " + std::to_string(posted.entry_id)),
            "RECEIVABLE_NEW");
  EXPECT_EQ(query_text(db(), "SELECT due_date FROM debts WHERE entry_id = " + std::to_string(posted.entry_id)),
            "2026-06-30");
  EXPECT_TRUE(create_debt(db(), book_.id, lent)->duplicate);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM debts"), 1);
}

}  // namespace
}  // namespace ov
