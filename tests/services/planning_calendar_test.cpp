// Calendar items on a real database: debts falling due, loan instalments,
// card statements real and estimated, recurring occurrences, the undated
// totals and the order of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/activity_ledger_fixture.h"
#include "services/credit/loans.h"
#include "services/planning/calendar.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/cards_parties.h"

namespace ov {
namespace {

using testing::check_ok;
using testing::code_of;
using testing::date_of;
using testing::draft_of;
using testing::exec_or_throw;
using testing::plain_line;
using testing::post_credit_debt;
using testing::post_test_entry;
using testing::settle_debt;
using testing::value_or_throw;

// kind date amount, with the flags that are set, one item a line.
std::string describe(const CalendarItem& item) {
  std::string text = item.kind + " " + date_text(item.date) + " " + item.amount_text;
  if (item.overdue) text += " overdue";
  if (item.provisional) text += " provisional";
  if (item.inflow) text += " inflow";
  if (item.auto_post) text += " auto";
  if (item.blocked) text += " blocked:" + *item.blocked;
  return text;
}

std::vector<std::string> describe(const std::vector<CalendarItem>& items) {
  std::vector<std::string> lines;
  for (const CalendarItem& item : items) lines.push_back(describe(item));
  return lines;
}

class CalendarTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return value_or_throw(load_book(db(), book_.id), "load_book"); }

  CalendarItemSet calendar(std::string_view today, std::string_view until) {
    return value_or_throw(build_calendar_items(db(), book(), date_of(today), date_of(until)), "calendar");
  }
  std::vector<std::string> lines(std::string_view today, std::string_view until) {
    return describe(calendar(today, until).items);
  }

  // A card charge of `amount` in `count` instalments.
  std::int64_t charge(const AccountRef& card, std::string_view date, Amount amount, std::uint32_t count = 1) {
    const std::int64_t id = post_test_entry(
        db(), book_.id,
        draft_of(EntryKind::Expense, date, {plain_line(book_.expense, amount), plain_line(card, -amount)}));
    check_ok(set_card_installments(db(), book_.id, id, count), "set_card_installments");
    return id;
  }
  void pay_card(const AccountRef& card, std::string_view date, Amount amount) {
    post_test_entry(
        db(), book_.id,
        draft_of(EntryKind::CardPayment, date, {plain_line(card, amount), plain_line(book_.cash, -amount)}));
  }
  void card_days(const AccountRef& card, std::optional<int> statement_day, std::optional<int> due_day) {
    Statement statement = db().prepare(
                                  "INSERT INTO card_settings (account_id, book_id, statement_day, due_day) "
                                  "VALUES (?1, ?2, ?3, ?4)")
                              .value();
    statement.bind_int64(1, card.id)
        .bind_int64(2, book_.id)
        .bind_optional_int64(3, statement_day)
        .bind_optional_int64(4, due_day);
    check_ok(statement.run(), "card settings");
  }

  std::int64_t recurring(bool income, std::string_view anchor, Amount amount, bool auto_post = false) {
    RecurringItemValues values;
    values.name = income ? "Kira geliri" : "Aidat";
    values.amount = amount;
    values.category_id = income ? book_.income.id : book_.expense.id;
    values.account_id = book_.cash.id;
    values.unit = "MONTH";
    values.every = 1;
    values.anchor_date = date_of(anchor);
    values.active_from = date_of(anchor);
    values.auto_post = auto_post;
    return value_or_throw(insert_recurring(db(), book_.id, income, values), "insert_recurring");
  }

  // A loan without interest into the bank account, in equal monthly parts.
  LoanSummary loan(std::string name, std::string amount, std::uint64_t terms, std::string_view first_due,
                   std::string_view opened) {
    NewLoanInput input;
    input.mode = "CALCULATED";
    input.name = std::move(name);
    input.amount = std::move(amount);
    input.term_count = terms;
    input.first_due = date_of(first_due);
    input.rate_percent = "0";
    input.account_id = book_.bank.id;
    return value_or_throw(create_loan(db(), book_.id, input, date_of(opened)), "create_loan");
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(db());
  std::int64_t party_ = testing::insert_test_party(db(), book_.id, "Ayşe Yılmaz");
  AccountRef receivables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  AccountRef payables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
};

TEST_F(CalendarTest, EmptyBookHasNoItemsAndZeroTotals) {
  EXPECT_EQ(calendar("2026-05-15", "2026-12-31"), CalendarItemSet{});
}

TEST_F(CalendarTest, DebtsFallDueWithWhatRemainsOfThem) {
  const auto debt = [&](bool receivable, Amount amount, std::optional<std::string_view> due) {
    return post_credit_debt(db(), book_, receivable ? receivables_ : payables_, receivable, party_, "2026-04-01",
                            amount, std::nullopt, due ? std::optional(date_of(*due)) : std::nullopt);
  };
  const std::int64_t dated = debt(true, 100'000, "2026-05-25");
  settle_debt(db(), book_, receivables_, true, party_, dated, "2026-04-10", 40'000);
  const std::int64_t undated = debt(true, 100'000, std::nullopt);
  settle_debt(db(), book_, receivables_, true, party_, undated, "2026-04-10", 40'000);
  debt(false, 20'000, "2026-05-14");
  debt(false, 30'000, "2026-05-15");
  debt(false, 7'000, std::nullopt);
  const std::int64_t paid = debt(false, 50'000, "2026-05-16");
  settle_debt(db(), book_, payables_, false, party_, paid, "2026-04-10", 50'000);
  debt(true, 10'000, "2026-07-01");  // after the end of the range

  const CalendarItemSet set = calendar("2026-05-15", "2026-06-30");
  EXPECT_EQ(describe(set.items), (std::vector<std::string>{
                                     "PAYABLE 2026-05-14 200,00 overdue",
                                     "PAYABLE 2026-05-15 300,00",
                                     "RECEIVABLE 2026-05-25 600,00 inflow",
                                 }));
  EXPECT_EQ(set.items[0].days_left, -1);
  EXPECT_EQ(set.items[1].days_left, 0);
  EXPECT_EQ(set.items[2].days_left, 10);
  EXPECT_EQ(set.items[2].id, dated);
  EXPECT_EQ(set.items[2].title, "Ayşe Yılmaz");
  EXPECT_EQ(set.items[2].part_id, std::nullopt);
  EXPECT_EQ(set.undated_receivable, 60'000);
  EXPECT_EQ(set.undated_payable, 7'000);
}

TEST_F(CalendarTest, LoanInstalmentsStayUntilPaidAndAClosedLoanGivesNone) {
  const LoanSummary loan = this->loan("Traktör Kredisi", "3.000", 3, "2026-04-20", "2026-03-20");
  const LoanSchedule schedule =
      value_or_throw(build_loan_schedule(db(), book(), loan.id, date_of("2026-05-15")), "schedule");
  ASSERT_EQ(schedule.rows.size(), 3u);

  const CalendarItemSet set = calendar("2026-05-15", "2026-06-10");
  EXPECT_EQ(describe(set.items),
            (std::vector<std::string>{"LOAN 2026-04-20 1.000,00 overdue", "LOAN 2026-05-20 1.000,00"}));
  EXPECT_EQ(set.items[0].part_id, schedule.rows[0].id);
  EXPECT_EQ(set.items[1].part_id, schedule.rows[1].id);
  EXPECT_EQ(set.items[0].id, loan.id);
  EXPECT_EQ(set.items[0].title, "Traktör Kredisi");

  const auto pay = [&](const LoanScheduleRow& row, std::string amount) {
    LoanPaymentInput payment;
    payment.installment_id = row.id;
    payment.amount = std::move(amount);
    payment.account_id = book_.bank.id;
    payment.date = date_of("2026-05-01");
    value_or_throw(post_loan_installment_payment(db(), book_.id, loan.id, payment), "pay");
  };
  pay(schedule.rows[0], "400");
  EXPECT_EQ(lines("2026-05-15", "2026-06-10"),
            (std::vector<std::string>{"LOAN 2026-04-20 600,00 overdue", "LOAN 2026-05-20 1.000,00"}));

  pay(schedule.rows[0], "600");
  pay(schedule.rows[1], "1.000");
  pay(schedule.rows[2], "1.000");
  EXPECT_TRUE(calendar("2026-05-15", "2026-12-31").items.empty());
}

TEST_F(CalendarTest, CardWithoutStatementDaysOrWithoutDebtGivesNoItem) {
  // Paid down to nothing despite an instalment purchase still being billed.
  card_days(book_.card, 10, 20);
  charge(book_.card, "2026-05-01", 30'000, 3);
  pay_card(book_.card, "2026-05-02", 30'000);
  // No settings at all: the whole debt is undated.
  const AccountRef plain = testing::insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Ek Kart");
  charge(plain, "2026-05-03", 12'345);
  // A statement day without a due day: the statement's rest is undated too.
  const AccountRef no_due = testing::insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Vadesiz Kart");
  card_days(no_due, 10, std::nullopt);
  charge(no_due, "2026-05-04", 1'000);
  // Archived and system cards are not looked at.
  const AccountRef archived = testing::insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Eski Kart");
  charge(archived, "2026-05-05", 5'000);
  exec_or_throw(db(),
                "UPDATE accounts SET archived_at = '2026-05-06T00:00:00Z' WHERE id = " + std::to_string(archived.id));

  const CalendarItemSet set = calendar("2026-05-15", "2026-12-31");
  EXPECT_TRUE(set.items.empty());
  EXPECT_EQ(set.undated_payable, 12'345 + 1'000);
  EXPECT_EQ(set.undated_receivable, 0);
}

TEST_F(CalendarTest, CardStatementsRealAndEstimated) {
  card_days(book_.card, 10, 20);
  charge(book_.card, "2026-05-01", 50'000);
  charge(book_.card, "2026-05-12", 20'000);

  EXPECT_EQ(lines("2026-05-15", "2026-08-31"),
            (std::vector<std::string>{"CARD 2026-05-20 500,00", "CARD 2026-06-20 200,00 provisional"}));
  // Once the due date has passed the closed statement is overdue; the
  // estimate never is, even when the range is read from after its date.
  EXPECT_EQ(lines("2026-05-25", "2026-08-31"),
            (std::vector<std::string>{"CARD 2026-05-20 500,00 overdue", "CARD 2026-06-20 200,00 provisional"}));
  // An estimate whose due date lies after the range is left out.
  EXPECT_EQ(lines("2026-05-15", "2026-06-15"), (std::vector<std::string>{"CARD 2026-05-20 500,00"}));
}

TEST_F(CalendarTest, InstalmentsAreEstimatedStatementByStatement) {
  card_days(book_.card, 10, 20);
  charge(book_.card, "2026-04-05", 40'000, 4);  // billed on 04-10, 05-10, 06-10 and 07-10
  pay_card(book_.card, "2026-04-15", 10'000);
  pay_card(book_.card, "2026-05-12", 10'000);
  EXPECT_EQ(lines("2026-05-15", "2026-12-31"),
            (std::vector<std::string>{"CARD 2026-06-20 100,00 provisional", "CARD 2026-07-20 100,00 provisional"}));
}

TEST_F(CalendarTest, PaymentBeyondTheBilledAmountReducesTheComingStatements) {
  card_days(book_.card, 10, 20);
  charge(book_.card, "2026-05-12", 40'000, 4);  // billed on 06-10, 07-10, 08-10 and 09-10
  pay_card(book_.card, "2026-05-13", 15'000);
  EXPECT_EQ(lines("2026-05-15", "2026-12-31"),
            (std::vector<std::string>{"CARD 2026-07-20 50,00 provisional", "CARD 2026-08-20 100,00 provisional",
                                      "CARD 2026-09-20 100,00 provisional"}));
}

TEST_F(CalendarTest, PendingOccurrencesOfActiveRecurringItems) {
  const std::int64_t rent = recurring(true, "2026-05-01", 250'000);
  const std::int64_t dues = recurring(false, "2026-04-10", 50'000, true);
  const std::int64_t paused = recurring(false, "2026-04-11", 1'000);
  check_ok(update_recurring_status_row(db(), book_.id, paused, "PAUSED", std::nullopt), "pause");
  // The May rent has been posted already.
  const std::int64_t posted = testing::post_activity_income(db(), book_, "2026-05-01", 250'000, std::nullopt);
  check_ok(record_occurrence(db(), book_.id, rent, date_of("2026-05-01"), posted), "record_occurrence");
  testing::lock_book(db(), book_.id, "2026-04-30");

  const CalendarItemSet set = calendar("2026-05-15", "2026-06-30");
  EXPECT_EQ(describe(set.items), (std::vector<std::string>{
                                     "RECURRING_EXPENSE 2026-04-10 500,00 overdue auto blocked:period_locked",
                                     "RECURRING_EXPENSE 2026-05-10 500,00 overdue auto",
                                     "RECURRING_INCOME 2026-06-01 2.500,00 inflow",
                                     "RECURRING_EXPENSE 2026-06-10 500,00 auto",
                                 }));
  EXPECT_EQ(set.items[0].id, dues);
  EXPECT_EQ(set.items[0].title, "Aidat");
  EXPECT_EQ(set.items[2].id, rent);

  // Today as the last day asked for: only what is due up to today.
  EXPECT_EQ(calendar("2026-05-15", "2026-05-15").items.size(), 2u);
}

TEST_F(CalendarTest, SameDayItemsSortByKindThenSourceAndOverdueOnesAreCollected) {
  card_days(book_.card, 10, 20);
  charge(book_.card, "2026-05-01", 9'000);
  const std::int64_t first =
      post_credit_debt(db(), book_, payables_, false, party_, "2026-04-01", 1'000, std::nullopt, date_of("2026-05-20"));
  const std::int64_t second =
      post_credit_debt(db(), book_, payables_, false, party_, "2026-04-02", 2'000, std::nullopt, date_of("2026-05-20"));
  post_credit_debt(db(), book_, receivables_, true, party_, "2026-04-03", 3'000, std::nullopt, date_of("2026-05-20"));
  loan("Ev Kredisi", "100", 1, "2026-05-20", "2026-04-01");
  post_credit_debt(db(), book_, receivables_, true, party_, "2026-04-04", 4'000, std::nullopt, date_of("2026-05-01"));

  const CalendarItemSet set = calendar("2026-05-15", "2026-05-31");
  EXPECT_EQ(describe(set.items), (std::vector<std::string>{
                                     "RECEIVABLE 2026-05-01 40,00 overdue inflow",
                                     "CARD 2026-05-20 90,00",
                                     "LOAN 2026-05-20 100,00",
                                     "PAYABLE 2026-05-20 10,00",
                                     "PAYABLE 2026-05-20 20,00",
                                     "RECEIVABLE 2026-05-20 30,00 inflow",
                                 }));
  EXPECT_EQ(set.items[3].id, first);
  EXPECT_EQ(set.items[4].id, second);

  const std::vector<CalendarItem> overdue = collect_overdue_items(set.items);
  ASSERT_EQ(overdue.size(), 1u);
  EXPECT_EQ(overdue[0], set.items[0]);
  EXPECT_EQ(set.items.size(), 6u);
}

}  // namespace
}  // namespace ov
