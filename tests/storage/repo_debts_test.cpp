// Debt and loan repository tests: sums over posted follow-ups, what voiding
// hides and restoring brings back, due dates, refund sums and counts, loans
// with their plan rows and payments, and damaged stored values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "storage/db.h"
#include "storage/repo/debts_loans.h"
#include "storage/repo_ledger_helpers.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::allow_damage;
using testing::date_of;
using testing::EntrySpec;
using testing::exec_or_throw;
using testing::id_text;
using testing::insert_test_account;
using testing::insert_test_party;
using testing::leave_draft;
using testing::post;
using testing::query_int;
using testing::query_text;
using testing::restore_entry;
using testing::void_entry;

// A book with receivable, payable, bad-debt and loan accounts and two parties.
struct DebtBook {
  testing::TestDatabase db;
  Connection& c = db.connection();
  testing::FixtureBook b = testing::create_fixture_book(c);
  AccountRef receivable = insert_test_account(c, b.id, AccountSubtype::Receivable, "Alacaklar");
  AccountRef payable = insert_test_account(c, b.id, AccountSubtype::Payable, "Borçlar");
  AccountRef bad_debt = insert_test_account(c, b.id, AccountSubtype::BadDebt, "Şüpheli Alacaklar");
  AccountRef loss = insert_test_account(c, b.id, AccountSubtype::RealizedLoss, "Kur Zararı");
  AccountRef loan_account = insert_test_account(c, b.id, AccountSubtype::Loan, "Konut Kredisi");
  std::int64_t ali = insert_test_party(c, b.id, "Ali");
  std::int64_t veli = insert_test_party(c, b.id, "Veli");

  // Money lent to a party: receivable up, cash down.
  std::int64_t lend(std::int64_t party, std::string_view date, Amount amount, bool with_row = true) {
    const std::int64_t id = post(c, b.id,
                                 {.kind = EntryKind::ReceivableNew,
                                  .date = date,
                                  .lines = {{receivable, amount, party}, {b.cash, -amount}},
                                  .description = "borç verildi"});
    if (with_row) expect_ok(upsert_debt_due_date(c, b.id, id, std::nullopt));
    return id;
  }
  std::int64_t borrow(std::int64_t party, std::string_view date, Amount amount) {
    const std::int64_t id = post(c, b.id,
                                 {.kind = EntryKind::PayableNew,
                                  .date = date,
                                  .lines = {{b.cash, amount}, {payable, -amount, party}}});
    expect_ok(upsert_debt_due_date(c, b.id, id, std::nullopt));
    return id;
  }
  EntrySpec collection(std::int64_t debt, std::string_view date, Amount amount, const AccountRef& into) {
    return {.kind = EntryKind::Collection,
            .date = date,
            .lines = {{into, amount}, {receivable, -amount}},
            .related_entry_id = debt};
  }
  EntrySpec write_off(std::int64_t debt, std::string_view date, Amount amount) {
    return {.kind = EntryKind::WriteOff,
            .date = date,
            .lines = {{bad_debt, amount}, {receivable, -amount}},
            .related_entry_id = debt};
  }

  static void expect_ok(const Status& status) {
    ASSERT_TRUE(status.has_value()) << status.error().one_line();
  }
};

template <class T>
T ok(Result<T> result) {
  EXPECT_TRUE(result.has_value()) << result.error().one_line();
  return std::move(result).value();
}

// --- debt sums ----------------------------------------------------------------

TEST(DebtQueryTest, PayableDebtReadsAbsoluteAmountAndPaid) {
  DebtBook t;
  const std::int64_t debt = t.borrow(t.veli, "2026-03-01", 500);
  post(t.c, t.b.id,
       {.kind = EntryKind::Payment,
        .date = "2026-03-10",
        .lines = {{t.payable, 200}, {t.b.cash, -200}},
        .related_entry_id = debt});

  const Debt loaded = ok(load_debt(t.c, t.b.id, debt));
  EXPECT_EQ(loaded, (Debt{.id = debt,
                          .date = date_of("2026-03-01"),
                          .kind = EntryKind::PayableNew,
                          .description = std::nullopt,
                          .party_id = t.veli,
                          .party_name = "Veli",
                          .due_date = std::nullopt,
                          .receivable = false,
                          .amount = 500,
                          .paid = 200,
                          .written_off = 0,
                          .refunded = 0}));
}

// Only posted follow-ups of the named kinds on the named subtypes count; the
// sums follow a void and a restore with nothing stored to correct.
TEST(DebtQueryTest, SumsCountOnlyPostedFollowUpsOfTheirKinds) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  const std::int64_t first = post(t.c, t.b.id, t.collection(debt, "2026-01-10", 300, t.b.cash));
  const std::int64_t voided = post(t.c, t.b.id, t.collection(debt, "2026-01-11", 100, t.b.bank));
  void_entry(t.c, t.b.id, voided);
  leave_draft(t.c, t.b.id, t.collection(debt, "2026-01-12", 50, t.b.cash));
  post(t.c, t.b.id, t.write_off(debt, "2026-01-20", 200));
  // Two refund lines on the receivable: the debt's refunded column is the
  // signed sum, the refund sum of the ledger adds absolute values.
  post(t.c, t.b.id,
       {.kind = EntryKind::Refund,
        .date = "2026-01-25",
        .lines = {{t.receivable, 50}, {t.receivable, -120}, {t.b.cash, 70}},
        .related_entry_id = debt});
  // A write-off pointing at another entry does not count here.
  const std::int64_t other = t.lend(t.veli, "2026-01-06", 400);
  post(t.c, t.b.id, t.write_off(other, "2026-01-21", 400));

  Debt loaded = ok(load_debt(t.c, t.b.id, debt));
  EXPECT_EQ(loaded.amount, 1000);
  EXPECT_EQ(loaded.paid, 300);
  EXPECT_EQ(loaded.written_off, 200);
  EXPECT_EQ(loaded.refunded, 70);
  EXPECT_TRUE(loaded.receivable);
  EXPECT_EQ(loaded.description, "borç verildi");
  EXPECT_EQ(ok(refunded_debt_amount(t.c, t.b.id, debt)), 170);

  void_entry(t.c, t.b.id, first);
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, debt)).paid, 0);
  restore_entry(t.c, t.b.id, voided);
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, debt)).paid, 100);
}

TEST(DebtQueryTest, WriteOffOnPayableLinesIsNotWrittenOff) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  // The rule table refuses such a line; dropping its guard stands for a row
  // written by an older program.
  exec_or_throw(t.c, "DROP TRIGGER lines_check_account");
  post(t.c, t.b.id,
       {.kind = EntryKind::WriteOff,
        .date = "2026-01-20",
        .lines = {{t.bad_debt, 80}, {t.payable, -80}},
        .related_entry_id = debt});
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, debt)).written_off, 0);
}

TEST(DebtQueryTest, VoidedOpeningHidesTheDebtUntilRestored) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  post(t.c, t.b.id, t.collection(debt, "2026-01-10", 300, t.b.cash));
  const Debt before = ok(load_debt(t.c, t.b.id, debt));

  void_entry(t.c, t.b.id, debt);
  EXPECT_TRUE(ok(query_debts(t.c, t.b.id, std::nullopt)).empty());
  auto gone = load_debt(t.c, t.b.id, debt);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), AppError::business_rule("debt_not_found"));

  restore_entry(t.c, t.b.id, debt);
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, debt)), before);
}

TEST(DebtQueryTest, WhichLinesMakeADebtRow) {
  DebtBook t;
  // No party on the receivable line: no debt row at all.
  const std::int64_t anonymous = post(t.c, t.b.id,
                                      {.kind = EntryKind::ReceivableNew,
                                       .date = "2026-02-01",
                                       .lines = {{t.receivable, 100}, {t.b.cash, -100}}});
  ASSERT_TRUE(upsert_debt_due_date(t.c, t.b.id, anonymous, std::nullopt).has_value());
  EXPECT_EQ(load_debt(t.c, t.b.id, anonymous).error().code, "debt_not_found");
  // Two parties on one opening entry: listed once per line.
  const std::int64_t shared = post(t.c, t.b.id,
                                   {.kind = EntryKind::ReceivableNew,
                                    .date = "2026-02-02",
                                    .lines = {{t.receivable, 100, t.ali}, {t.receivable, 250, t.veli},
                                              {t.b.cash, -350}}});
  ASSERT_TRUE(upsert_debt_due_date(t.c, t.b.id, shared, std::nullopt).has_value());
  // A posted receivable without a debts row is no debt.
  t.lend(t.ali, "2026-02-03", 999, /*with_row=*/false);
  // Another book's debt stays out.
  const testing::FixtureBook other = testing::create_fixture_book(t.c, "İş");
  const AccountRef other_receivable = insert_test_account(t.c, other.id, AccountSubtype::Receivable, "Alacaklar");
  const std::int64_t other_party = insert_test_party(t.c, other.id, "Ayşe");
  const std::int64_t foreign_debt = post(t.c, other.id,
                                         {.kind = EntryKind::ReceivableNew,
                                          .date = "2026-02-04",
                                          .lines = {{other_receivable, 10, other_party}, {other.cash, -10}}});
  ASSERT_TRUE(upsert_debt_due_date(t.c, other.id, foreign_debt, std::nullopt).has_value());
  EXPECT_EQ(load_debt(t.c, t.b.id, foreign_debt).error().code, "debt_not_found");

  const std::vector<Debt> debts = ok(query_debts(t.c, t.b.id, std::nullopt));
  ASSERT_EQ(debts.size(), 2u);
  std::vector<std::pair<std::int64_t, Amount>> seen;
  for (const Debt& d : debts) seen.emplace_back(d.party_id, d.amount);
  EXPECT_THAT(seen, ::testing::UnorderedElementsAre(std::pair<std::int64_t, Amount>{t.ali, 100},
                                                     std::pair<std::int64_t, Amount>{t.veli, 250}));
  EXPECT_EQ(debts[0].id, shared);
}

TEST(DebtQueryTest, ListsNewestFirstAndFiltersByParty) {
  DebtBook t;
  const std::int64_t old_ali = t.lend(t.ali, "2026-01-01", 10);
  const std::int64_t same_day_1 = t.lend(t.veli, "2026-02-01", 20);
  const std::int64_t same_day_2 = t.lend(t.ali, "2026-02-01", 30);
  const std::int64_t newest = t.borrow(t.ali, "2026-03-01", 40);

  struct Case {
    std::optional<std::int64_t> party;
    std::vector<std::int64_t> ids;
  };
  for (const Case& k : {Case{std::nullopt, {newest, same_day_2, same_day_1, old_ali}},
                        Case{t.ali, {newest, same_day_2, old_ali}}, Case{t.veli, {same_day_1}},
                        Case{9999, {}}}) {
    std::vector<std::int64_t> ids;
    for (const Debt& d : ok(query_debts(t.c, t.b.id, k.party))) ids.push_back(d.id);
    EXPECT_EQ(ids, k.ids) << (k.party ? *k.party : -1);
  }
}

TEST(DebtDueDateTest, UpsertCreatesReplacesAndClearsButNeverMovesTheRow) {
  DebtBook t;
  const std::int64_t entry = t.lend(t.ali, "2026-01-05", 100, /*with_row=*/false);
  EXPECT_FALSE(ok(debt_exists(t.c, entry)));

  ASSERT_TRUE(upsert_debt_due_date(t.c, t.b.id, entry, std::nullopt).has_value());
  EXPECT_TRUE(ok(debt_exists(t.c, entry)));
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, entry)).due_date, std::nullopt);

  ASSERT_TRUE(upsert_debt_due_date(t.c, t.b.id, entry, date_of("2026-06-30")).has_value());
  EXPECT_EQ(ok(load_debt(t.c, t.b.id, entry)).due_date, date_of("2026-06-30"));
  EXPECT_EQ(query_text(t.c, "SELECT due_date FROM debts WHERE entry_id = " + id_text(entry)), "2026-06-30");

  // A second call naming another book only changes the date.
  const std::int64_t other_book = testing::insert_test_book(t.c, "Başka");
  ASSERT_TRUE(upsert_debt_due_date(t.c, other_book, entry, std::nullopt).has_value());
  EXPECT_EQ(query_text(t.c, "SELECT due_date FROM debts WHERE entry_id = " + id_text(entry)), "<NULL>");
  EXPECT_EQ(query_int(t.c, "SELECT book_id FROM debts WHERE entry_id = " + id_text(entry)), t.b.id);
  EXPECT_EQ(query_int(t.c, "SELECT COUNT(*) FROM debts"), 1);
}

TEST(DebtDetailTest, SettlementsAndWriteOffsNewestFirst) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  const std::int64_t c1 = post(t.c, t.b.id, t.collection(debt, "2026-01-10", 300, t.b.cash));
  const std::int64_t c2 = post(t.c, t.b.id, t.collection(debt, "2026-01-10", 150, t.b.bank));
  const std::int64_t c3 = post(t.c, t.b.id, t.collection(debt, "2026-01-15", 50, t.b.cash));
  void_entry(t.c, t.b.id, post(t.c, t.b.id, t.collection(debt, "2026-01-16", 70, t.b.cash)));
  const std::int64_t w1 = post(t.c, t.b.id, t.write_off(debt, "2026-01-20", 60));
  const std::int64_t w2 = post(t.c, t.b.id, t.write_off(debt, "2026-01-21", 40));
  void_entry(t.c, t.b.id, post(t.c, t.b.id, t.write_off(debt, "2026-01-22", 5)));

  EXPECT_EQ(ok(list_debt_settlements(t.c, t.b.id, debt)),
            (std::vector<DebtSettlement>{{c3, date_of("2026-01-15"), 50, "Kasa"},
                                         {c2, date_of("2026-01-10"), 150, "Banka"},
                                         {c1, date_of("2026-01-10"), 300, "Kasa"}}));
  EXPECT_EQ(ok(list_debt_write_offs(t.c, t.b.id, debt)),
            (std::vector<DebtWriteOff>{{w2, date_of("2026-01-21"), 40}, {w1, date_of("2026-01-20"), 60}}));
  // Another book sees none of them.
  EXPECT_TRUE(ok(list_debt_settlements(t.c, t.b.id + 1, debt)).empty());
}

// --- refund sums and follow-up counts ---------------------------------------------

TEST(RefundSumTest, RefundedAmountsCountPostedDebitsOfRefundsOnly) {
  DebtBook t;
  const std::int64_t sale = post(t.c, t.b.id,
                                 {.kind = EntryKind::Income,
                                  .date = "2026-04-01",
                                  .lines = {{t.b.foreign_cash, 3000, std::nullopt, std::nullopt, 100, 30'000'000},
                                            {t.b.income, -3000}}});
  EXPECT_EQ(ok(refunded_amount(t.c, t.b.id, sale)), 0);
  EXPECT_EQ(ok(refunded_foreign_amount(t.c, t.b.id, sale, t.b.foreign_cash.id)), 0);

  // The foreign cash leaves at a dearer cost: the difference is a realized loss line.
  post(t.c, t.b.id,
       {.kind = EntryKind::Refund,
        .date = "2026-04-05",
        .lines = {{t.b.income, 1500}, {t.loss, 150},
                  {t.b.foreign_cash, -1650, std::nullopt, std::nullopt, -50, 33'000'000}},
        .related_entry_id = sale});
  const std::int64_t voided = post(t.c, t.b.id,
                                   {.kind = EntryKind::Refund,
                                    .date = "2026-04-06",
                                    .lines = {{t.b.income, 600},
                                              {t.b.foreign_cash, -600, std::nullopt, std::nullopt, -20, 30'000'000}},
                                    .related_entry_id = sale});
  void_entry(t.c, t.b.id, voided);
  leave_draft(t.c, t.b.id,
              {.kind = EntryKind::Refund,
               .date = "2026-04-07",
               .lines = {{t.b.income, 300}, {t.b.cash, -300}},
               .related_entry_id = sale});
  // Refund-shaped entries of another kind do not count.
  post(t.c, t.b.id,
       {.kind = EntryKind::Adjustment,
        .date = "2026-04-08",
        .lines = {{t.b.income, 90}, {t.b.cash, -90}},
        .related_entry_id = sale});

  EXPECT_EQ(ok(refunded_amount(t.c, t.b.id, sale)), 1500);
  EXPECT_EQ(ok(refunded_foreign_amount(t.c, t.b.id, sale, t.b.foreign_cash.id)), 50);
  EXPECT_EQ(ok(refunded_foreign_amount(t.c, t.b.id, sale, t.b.cash.id)), 0);
  EXPECT_EQ(ok(refunded_debt_amount(t.c, t.b.id, sale)), 0);
  EXPECT_EQ(ok(refunded_amount(t.c, t.b.id + 1, sale)), 0);
}

TEST(RelatedKindsTest, CountsPostedFollowUpsOfTheGivenKinds) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  post(t.c, t.b.id, t.collection(debt, "2026-01-10", 100, t.b.cash));
  post(t.c, t.b.id, t.write_off(debt, "2026-01-11", 100));
  post(t.c, t.b.id,
       {.kind = EntryKind::Refund,
        .date = "2026-01-12",
        .lines = {{t.receivable, -50}, {t.b.cash, 50}},
        .related_entry_id = debt});
  void_entry(t.c, t.b.id,
             post(t.c, t.b.id,
                  {.kind = EntryKind::Refund,
                   .date = "2026-01-13",
                   .lines = {{t.receivable, -50}, {t.b.cash, 50}},
                   .related_entry_id = debt}));
  leave_draft(t.c, t.b.id, t.collection(debt, "2026-01-14", 10, t.b.cash));

  struct Case {
    std::vector<EntryKind> kinds;
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {{EntryKind::Refund}, 1},
      {{EntryKind::Collection, EntryKind::Payment, EntryKind::WriteOff}, 2},
      {{EntryKind::Payment}, 0},
      {{EntryKind::Collection}, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ok(related_entry_kinds(t.c, t.b.id, debt, k.kinds)), k.count) << k.kinds.size();
  }
  EXPECT_EQ(ok(related_entry_kinds(t.c, t.b.id + 1, debt, cases[1].kinds)), 0);
}

TEST(RelatedKindsTest, ADamagedKindFailsTheWholeCount) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  const std::int64_t refund = post(t.c, t.b.id,
                                   {.kind = EntryKind::Refund,
                                    .date = "2026-01-12",
                                    .lines = {{t.receivable, -50}, {t.b.cash, 50}},
                                    .related_entry_id = debt});
  allow_damage(t.c);
  exec_or_throw(t.c, "UPDATE entries SET kind = 'GERI_ODEME' WHERE id = " + id_text(refund));
  const std::array kinds{EntryKind::Collection};
  auto counted = related_entry_kinds(t.c, t.b.id, debt, kinds);
  ASSERT_FALSE(counted.has_value());
  EXPECT_EQ(counted.error(), AppError::integrity("invalid_entry_kind"));
}

// --- damaged debt rows --------------------------------------------------------------

TEST(DebtDamageTest, StoredValuesThatDoNotReadFailTheDebt) {
  struct Case {
    const char* name;
    std::string damage;  // {e} is the opening entry, {p} the party
    const char* code;
  };
  const std::vector<Case> cases = {
      {"impossible date", "UPDATE entries SET date = '2026-02-30' WHERE id = {e}", "invalid_date"},
      {"unknown kind", "UPDATE entries SET kind = 'LENT' WHERE id = {e}", "invalid_entry_kind"},
      {"impossible due date", "UPDATE debts SET due_date = '2026-13-01' WHERE entry_id = {e}", "invalid_date"},
      // The date is converted before the kind.
      {"date and kind", "UPDATE entries SET date = '2026-00-01', kind = 'x' WHERE id = {e}", "invalid_date"},
      {"party name not UTF-8", "UPDATE parties SET name = CAST(x'C3' AS TEXT) WHERE id = {p}", "database_error"},
      {"description not UTF-8", "UPDATE entries SET description = CAST(x'FF41' AS TEXT) WHERE id = {e}",
       "database_error"},
  };
  for (const Case& k : cases) {
    DebtBook t;
    const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
    allow_damage(t.c);
    std::string sql = k.damage;
    for (std::size_t at; (at = sql.find("{e}")) != std::string::npos;) sql.replace(at, 3, id_text(debt));
    for (std::size_t at; (at = sql.find("{p}")) != std::string::npos;) sql.replace(at, 3, id_text(t.ali));
    exec_or_throw(t.c, sql);

    auto loaded = load_debt(t.c, t.b.id, debt);
    ASSERT_FALSE(loaded.has_value()) << k.name;
    EXPECT_EQ(loaded.error().code, k.code) << k.name;
    // The list fails whole, also with a sound debt beside the damaged one.
    t.lend(t.veli, "2026-01-06", 5);
    auto listed = query_debts(t.c, t.b.id, std::nullopt);
    ASSERT_FALSE(listed.has_value()) << k.name;
    EXPECT_EQ(listed.error().code, k.code) << k.name;
  }
}

TEST(DebtDamageTest, SumOutsideSixtyFourBitsIsAmountOverflow) {
  DebtBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  testing::forget_ledger_volume(t.c);
  post(t.c, t.b.id, t.collection(debt, "2026-01-10", big, t.b.cash));
  testing::forget_ledger_volume(t.c);
  post(t.c, t.b.id, t.collection(debt, "2026-01-11", big, t.b.cash));
  auto loaded = load_debt(t.c, t.b.id, debt);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), AppError::amount_overflow());
}

// --- loans --------------------------------------------------------------------------

struct LoanBook : DebtBook {
  std::int64_t drawdown(std::string_view date, Amount amount) {
    return post(c, b.id,
                {.kind = EntryKind::LoanDrawdown,
                 .date = date,
                 .lines = {{b.bank, amount}, {loan_account, -amount}}});
  }
  NewLoan manual(std::int64_t open_entry, std::string name = "Konut") const {
    return {.account_id = loan_account.id,
            .open_entry_id = open_entry,
            .name = std::move(name),
            .calculated = false,
            .amount = 120'000,
            .rate_micro = std::nullopt,
            .tax1_micro = 0,
            .tax2_micro = 0,
            .term_count = 12,
            .first_due = date_of("2026-02-15")};
  }
  std::int64_t payment(std::string_view date, Amount amount) {
    return post(c, b.id,
                {.kind = EntryKind::LoanInstallment,
                 .date = date,
                 .lines = {{loan_account, amount}, {b.bank, -amount}}});
  }
};

const FixedClock kClock(testing::file_time_of("2026-01-15T08:30:00Z"));

TEST(LoanTest, InsertedLoanReadsBackTrimmedWithItsMode) {
  LoanBook t;
  const std::int64_t open = t.drawdown("2026-01-15", 100'000);
  NewLoan calculated = t.manual(open, "\u00a0 Taşıt Kredisi \t");
  calculated.calculated = true;
  calculated.rate_micro = 25'000;
  calculated.tax1_micro = 150'000;
  calculated.tax2_micro = 50'000;
  const std::int64_t id = ok(insert_loan(t.c, t.b.id, calculated, kClock));

  EXPECT_EQ(ok(load_loan(t.c, t.b.id, id)), (Loan{.id = id,
                                                   .account_id = t.loan_account.id,
                                                   .open_entry_id = open,
                                                   .name = "Taşıt Kredisi",
                                                   .calculated = true,
                                                   .amount = 120'000,
                                                   .rate_micro = 25'000,
                                                   .tax1_micro = 150'000,
                                                   .tax2_micro = 50'000,
                                                   .term_count = 12,
                                                   .first_due = date_of("2026-02-15")}));
  EXPECT_EQ(query_text(t.c, "SELECT mode || ' ' || first_due || ' ' || created_at FROM loans"),
            "CALCULATED 2026-02-15 2026-01-15T08:30:00Z");
  EXPECT_EQ(ok(loan_id_by_open_entry(t.c, open)), id);
  EXPECT_EQ(ok(loan_id_by_open_entry(t.c, open + 100)), std::nullopt);
}

TEST(LoanTest, InsertRefusals) {
  struct Case {
    const char* name;
    void (*change)(NewLoan&);
    const char* code;
  };
  const std::vector<Case> cases = {
      {"blank name", [](NewLoan& l) { l.name = " \t "; }, "constraint_violation"},
      {"manual loan with a rate", [](NewLoan& l) { l.rate_micro = 10; }, "constraint_violation"},
      {"calculated loan without a rate", [](NewLoan& l) { l.calculated = true; }, "constraint_violation"},
      {"no instalments", [](NewLoan& l) { l.term_count = 0; }, "constraint_violation"},
      {"601 instalments", [](NewLoan& l) { l.term_count = 601; }, "constraint_violation"},
      {"unknown account", [](NewLoan& l) { l.account_id = 9999; }, "foreign_key_violation"},
  };
  for (const Case& k : cases) {
    LoanBook t;
    NewLoan loan = t.manual(t.drawdown("2026-01-15", 100'000));
    k.change(loan);
    auto inserted = insert_loan(t.c, t.b.id, loan, kClock);
    ASSERT_FALSE(inserted.has_value()) << k.name;
    EXPECT_EQ(inserted.error().code, k.code) << k.name;
    EXPECT_EQ(query_int(t.c, "SELECT COUNT(*) FROM loans"), 0) << k.name;
  }
}

TEST(LoanTest, ClockBeyond2999WritesNothing) {
  LoanBook t;
  const FixedClock late(testing::file_time_beyond_2999());
  auto inserted = insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100'000)), late);
  ASSERT_FALSE(inserted.has_value());
  EXPECT_EQ(inserted.error(), AppError::invalid_date());
  EXPECT_EQ(query_int(t.c, "SELECT COUNT(*) FROM loans"), 0);
}

TEST(LoanTest, OnlyLoansWithAPostedDrawdownAreSeen) {
  LoanBook t;
  const std::int64_t open1 = t.drawdown("2026-01-15", 100);
  const std::int64_t open2 = t.drawdown("2026-01-16", 200);
  const std::int64_t first = ok(insert_loan(t.c, t.b.id, t.manual(open1, "Birinci"), kClock));
  const std::int64_t second = ok(insert_loan(t.c, t.b.id, t.manual(open2, "İkinci"), kClock));
  auto ids = [&] {
    std::vector<std::int64_t> out;
    for (const Loan& l : ok(query_loans(t.c, t.b.id))) out.push_back(l.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{first, second}));

  void_entry(t.c, t.b.id, open1);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{second}));
  EXPECT_EQ(load_loan(t.c, t.b.id, first).error(), AppError::business_rule("loan_not_found"));
  EXPECT_EQ(load_loan(t.c, t.b.id + 1, second).error().code, "loan_not_found");
  restore_entry(t.c, t.b.id, open1);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{first, second}));
}

TEST(LoanTest, StoredModeOtherThanCalculatedReadsAsManual) {
  LoanBook t;
  const std::int64_t id = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100)), kClock));
  allow_damage(t.c);
  exec_or_throw(t.c, "UPDATE loans SET mode = 'calculated', rate_micro = 5 WHERE id = " + id_text(id));
  const Loan loan = ok(load_loan(t.c, t.b.id, id));
  EXPECT_FALSE(loan.calculated);
  EXPECT_EQ(loan.rate_micro, 5);
  exec_or_throw(t.c, "UPDATE loans SET first_due = '2026-02-29' WHERE id = " + id_text(id));
  EXPECT_EQ(load_loan(t.c, t.b.id, id).error(), AppError::invalid_date());
  EXPECT_EQ(query_loans(t.c, t.b.id).error(), AppError::invalid_date());
}

TEST(LoanTest, SetAmountChangesTheRowAndIgnoresUnknownIds) {
  LoanBook t;
  const std::int64_t id = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100)), kClock));
  ASSERT_TRUE(set_loan_amount(t.c, id, 90'000).has_value());
  EXPECT_EQ(ok(load_loan(t.c, t.b.id, id)).amount, 90'000);
  ASSERT_TRUE(set_loan_amount(t.c, id + 50, 1).has_value());
  EXPECT_EQ(ok(load_loan(t.c, t.b.id, id)).amount, 90'000);
  EXPECT_EQ(set_loan_amount(t.c, id, 0).error().code, "constraint_violation");
}

TEST(LoanPlanTest, InstallmentsListBySeqAndUpdateKeepsSeq) {
  LoanBook t;
  const std::int64_t loan = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100)), kClock));
  const std::int64_t other = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-16", 100)), kClock));
  // Inserted out of order; read back by position.
  std::vector<LoanInstallment> plan = {{0, 2, date_of("2026-03-15"), 900, 80, 12},
                                       {0, 1, date_of("2026-02-15"), 880, 100, 15},
                                       {0, 3, date_of("2026-04-15"), 920, 60, 9}};
  for (LoanInstallment& row : plan) row.id = ok(insert_loan_installment(t.c, t.b.id, loan, row));
  const std::int64_t foreign_row =
      ok(insert_loan_installment(t.c, t.b.id, other, {0, 1, date_of("2026-02-16"), 1, 0, 0}));

  EXPECT_EQ(ok(list_loan_installments(t.c, loan)), (std::vector<LoanInstallment>{plan[1], plan[0], plan[2]}));

  LoanInstallment changed = plan[0];
  changed.seq = 7;  // never written
  changed.due_date = date_of("2026-03-31");
  changed.principal = 950;
  changed.interest = 30;
  changed.tax = 0;
  ASSERT_TRUE(update_installment(t.c, loan, changed).has_value());
  changed.seq = 2;
  EXPECT_EQ(ok(list_loan_installments(t.c, loan))[1], changed);

  // A row of another loan is not this loan's.
  LoanInstallment stranger{foreign_row, 1, date_of("2027-01-01"), 5, 5, 5};
  EXPECT_EQ(update_installment(t.c, loan, stranger).error(), AppError::business_rule("installment_not_found"));
  EXPECT_EQ(ok(list_loan_installments(t.c, other)).at(0).principal, 1);

  EXPECT_EQ(insert_loan_installment(t.c, t.b.id, loan, {0, 2, date_of("2026-05-15"), 1, 0, 0}).error().code,
            "already_exists");
  EXPECT_EQ(insert_loan_installment(t.c, t.b.id, loan, {0, 4, date_of("2026-05-15"), -1, 0, 0}).error().code,
            "constraint_violation");
}

TEST(LoanPlanTest, PaymentsOfPostedEntriesOldestFirst) {
  LoanBook t;
  const std::int64_t loan = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100)), kClock));
  const std::int64_t row1 = ok(insert_loan_installment(t.c, t.b.id, loan, {0, 1, date_of("2026-02-15"), 90, 10, 0}));
  const std::int64_t late = t.payment("2026-03-20", 100);
  const std::int64_t first = t.payment("2026-02-15", 100);
  const std::int64_t voided = t.payment("2026-02-16", 100);
  const std::int64_t payoff = t.payment("2026-04-01", 500);

  ASSERT_TRUE(insert_loan_payment(t.c, t.b.id, loan, {late, {}, row1, 90, 5, 1, 4}).has_value());
  ASSERT_TRUE(insert_loan_payment(t.c, t.b.id, loan, {first, {}, row1, 90, 10, 0, 0}).has_value());
  ASSERT_TRUE(insert_loan_payment(t.c, t.b.id, loan, {voided, {}, row1, 1, 0, 0, 0}).has_value());
  ASSERT_TRUE(insert_loan_payment(t.c, t.b.id, loan, {payoff, {}, std::nullopt, 500, 0, 0, 0}).has_value());
  void_entry(t.c, t.b.id, voided);

  EXPECT_EQ(ok(list_loan_payments(t.c, loan)),
            (std::vector<LoanPayment>{{first, date_of("2026-02-15"), row1, 90, 10, 0, 0},
                                      {late, date_of("2026-03-20"), row1, 90, 5, 1, 4},
                                      {payoff, date_of("2026-04-01"), std::nullopt, 500, 0, 0, 0}}));
  EXPECT_EQ(insert_loan_payment(t.c, t.b.id, loan, {first, {}, row1, 1, 0, 0, 0}).error().code, "already_exists");
}

// --- statement cache ----------------------------------------------------------------

TEST(DebtLoanCacheTest, OftenRunStatementsStayPrepared) {
  LoanBook t;
  const std::int64_t debt = t.lend(t.ali, "2026-01-05", 1000);
  const std::int64_t loan = ok(insert_loan(t.c, t.b.id, t.manual(t.drawdown("2026-01-15", 100)), kClock));
  const std::array kinds{EntryKind::Refund};
  struct Case {
    const char* name;
    bool cached;
    std::function<bool(Connection&)> run;
  };
  const std::int64_t book = t.b.id;
  const std::vector<Case> cases = {
      {"load_debt", true, [&](Connection& c) { return load_debt(c, book, debt).has_value(); }},
      {"query_debts", true, [&](Connection& c) { return query_debts(c, book, std::nullopt).has_value(); }},
      {"list_debt_settlements", true, [&](Connection& c) { return list_debt_settlements(c, book, debt).has_value(); }},
      {"list_debt_write_offs", true, [&](Connection& c) { return list_debt_write_offs(c, book, debt).has_value(); }},
      {"refunded_amount", true, [&](Connection& c) { return refunded_amount(c, book, debt).has_value(); }},
      {"refunded_foreign_amount", true,
       [&](Connection& c) { return refunded_foreign_amount(c, book, debt, 1).has_value(); }},
      {"refunded_debt_amount", true, [&](Connection& c) { return refunded_debt_amount(c, book, debt).has_value(); }},
      {"related_entry_kinds", true, [&](Connection& c) { return related_entry_kinds(c, book, debt, kinds).has_value(); }},
      {"load_loan", true, [&](Connection& c) { return load_loan(c, book, loan).has_value(); }},
      {"query_loans", true, [&](Connection& c) { return query_loans(c, book).has_value(); }},
      {"list_loan_installments", true, [&](Connection& c) { return list_loan_installments(c, loan).has_value(); }},
      {"list_loan_payments", true, [&](Connection& c) { return list_loan_payments(c, loan).has_value(); }},
      {"debt_exists", false, [&](Connection& c) { return debt_exists(c, debt).has_value(); }},
      {"loan_id_by_open_entry", false, [&](Connection& c) { return loan_id_by_open_entry(c, debt).has_value(); }},
      {"set_loan_amount", false, [&](Connection& c) { return set_loan_amount(c, loan, 5).has_value(); }},
  };
  for (const Case& k : cases) {
    // A fresh connection starts with an empty cache.
    Connection fresh = std::move(open_database(t.db.path())).value();
    ASSERT_TRUE(k.run(fresh)) << k.name;
    EXPECT_EQ(fresh.cached_count(), k.cached ? 1u : 0u) << k.name;
    ASSERT_TRUE(k.run(fresh)) << k.name;
    EXPECT_EQ(fresh.cached_count(), k.cached ? 1u : 0u) << k.name;
  }
}

}  // namespace
}  // namespace ov
