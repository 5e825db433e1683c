// Recurring items on a real database: the form's checks, what is stored,
// creation as one unit of work, the repeat option of a transaction, and the
// item views and list as the screen shows them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/ledger/transactions.h"
#include "services/planning/recurring.h"
#include "services/recurring_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::insert_test_party;
using testing::ledger_counts;
using testing::lock_book;
using testing::query_int;
using testing::query_text;
using testing::repeat_text;

// --- the form's checks ------------------------------------------------------

struct InputCase {
  std::string label;
  std::function<void(RecurringInput&, const testing::FixtureBook&)> change;
  std::string code;  // empty: accepted
};

class RecurringInputTest : public testing::PlanningTest {};

TEST_F(RecurringInputTest, ChecksEachFieldOfTheForm) {
  const AccountRef receivable = insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const AccountRef system_expense =
      insert_test_account(db(), book_.id, AccountSubtype::ExpenseCategory, "Sistem Gideri", "TRY", true);
  const std::vector<InputCase> cases = {
      {"60 characters with Turkish letters", [](auto& in, auto&) { in.name = repeat_text("ğüşİöç", 10); }, ""},
      {"61 characters", [](auto& in, auto&) { in.name = repeat_text("ğüşİöç", 10) + "a"; }, "name_too_long"},
      {"name of spaces", [](auto& in, auto&) { in.name = "   "; }, "name_required"},
      {"name checked before amount", [](auto& in, auto&) { in.name = ""; in.amount = "0"; }, "name_required"},
      {"amount 0", [](auto& in, auto&) { in.amount = "0"; }, "amount_must_be_positive"},
      {"amount -5", [](auto& in, auto&) { in.amount = "-5"; }, "amount_must_be_positive"},
      {"amount text", [](auto& in, auto&) { in.amount = "abc"; }, "invalid_amount"},
      {"three decimals", [](auto& in, auto&) { in.amount = "1,234"; }, "too_many_decimals"},
      {"every 0", [](auto& in, auto&) { in.every = 0; }, "invalid_recurrence"},
      {"every 367", [](auto& in, auto&) { in.every = 367; }, "invalid_recurrence"},
      {"every 366", [](auto& in, auto&) { in.every = 366; }, ""},
      {"every that would wrap to 1", [](auto& in, auto&) { in.every = 4294967297; }, "invalid_recurrence"},
      {"negative every", [](auto& in, auto&) { in.every = -1; }, "invalid_recurrence"},
      {"unit in lower case", [](auto& in, auto&) { in.unit = "month"; }, "invalid_recurrence"},
      {"end on the start", [](auto& in, auto&) { in.end_date = in.start_date; }, ""},
      {"end before the start", [](auto& in, auto&) { in.end_date = date_of("2026-04-30"); }, "invalid_date_range"},
      {"expense category on an income",
       [](auto& in, auto&) { in.income = true; }, "category_mismatch"},
      {"system category", [&](auto& in, auto&) { in.category_id = system_expense.id; }, "category_mismatch"},
      {"missing category", [](auto& in, auto&) { in.category_id = 9999; }, "account_not_found"},
      {"income into a card",
       [](auto& in, auto& b) { in.income = true; in.category_id = b.income.id; in.account_id = b.card.id; },
       "invalid_account_kind"},
      {"expense by card", [](auto& in, auto& b) { in.account_id = b.card.id; }, ""},
      {"receivable account", [&](auto& in, auto&) { in.account_id = receivable.id; }, "invalid_account_kind"},
      {"system account", [](auto& in, auto& b) { in.account_id = b.opening.id; }, "invalid_account_kind"},
      {"dollar cash in a lira book",
       [](auto& in, auto& b) { in.account_id = b.foreign_cash.id; }, "recurring_needs_base_account"},
      {"unknown party", [](auto& in, auto&) { in.party_id = 9999; }, "party_not_found"},
      {"unknown activity", [](auto& in, auto&) { in.activity_id = 9999; }, "activity_not_found"},
      {"VAT 0", [](auto& in, auto&) { in.vat = VatInput{.rate_percent = "0"}; }, "invalid_tax_rate"},
      {"VAT over 100", [](auto& in, auto&) { in.vat = VatInput{.rate_percent = "100,01"}; }, "invalid_tax_rate"},
      {"VAT three decimals", [](auto& in, auto&) { in.vat = VatInput{.rate_percent = "18,555"}; }, "invalid_tax_rate"},
      {"VAT text", [](auto& in, auto&) { in.vat = VatInput{.rate_percent = "abc"}; }, "invalid_tax_rate"},
  };
  const Book stored = book();
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecurringInput input = item_input("2026-05-01");
    c.change(input, book_);
    const auto valid = validate_recurring_input(db(), stored, input.income, input);
    if (c.code.empty()) {
      EXPECT_TRUE(valid.has_value()) << valid.error().code;
    } else {
      ASSERT_FALSE(valid.has_value());
      EXPECT_EQ(valid.error().code, c.code);
    }
  }
  EXPECT_EQ(count("recurring_items"), 0);
}

TEST_F(RecurringInputTest, StoresTheCheckedValues) {
  struct StoredCase {
    std::string amount;
    std::optional<std::string> vat_percent;
    std::string want;  // amount | vat rate | included | deductible
  };
  const std::vector<StoredCase> cases = {
      {"1.250,50", std::nullopt, "125050|<NULL>|1|1"},
      {"10", "20", "1000|200000|0|1"},
      {"10", "0,01", "1000|100|0|1"},
      {"10", "100", "1000|1000000|0|1"},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.amount + " " + c.vat_percent.value_or("-"));
    RecurringInput input = item_input("2026-05-01");
    input.amount = c.amount;
    if (c.vat_percent) input.vat = VatInput{.rate_percent = *c.vat_percent, .included = false, .deductible = true};
    const std::int64_t id = create_item(input);
    EXPECT_EQ(query_text(db(), "SELECT amount || '|' || COALESCE(vat_rate_micro, '<NULL>') || '|' || vat_included "
                               "|| '|' || vat_deductible FROM recurring_items WHERE id = " + std::to_string(id)),
              c.want);
  }
}

TEST_F(RecurringInputTest, NewItemIsActiveAnchoredOnItsStartWithPartyActivityAndTrimmedTexts) {
  RecurringInput input = item_input("2026-05-01");
  input.name = "  Kira  ";
  input.note = "  ev  ";
  input.party_id = insert_test_party(db(), book_.id, "Ev Sahibi");
  input.activity_id = insert_activity("Dükkan");
  input.end_date = date_of("2026-12-01");
  input.auto_post = true;
  const RecurringView view = create_recurring_item(db(), book_.id, input, date_of("2026-04-20")).value();
  EXPECT_EQ(view.name, "Kira");
  EXPECT_EQ(view.note, "ev");
  EXPECT_EQ(view.status, "ACTIVE");
  EXPECT_EQ(view.party_id, input.party_id);
  EXPECT_EQ(view.activity_id, input.activity_id);
  EXPECT_EQ(view.next_date, date_of("2026-05-01"));
  EXPECT_EQ(view.amount_text, "1.000,00");
  EXPECT_EQ(view.category, "Market");
  EXPECT_EQ(view.account, "Kasa");
  EXPECT_EQ(query_text(db(), "SELECT anchor_date || ' ' || active_from || ' ' || end_date || ' ' || auto_post || "
                             "' ' || status FROM recurring_items"),
            "2026-05-01 2026-05-01 2026-12-01 1 ACTIVE");
}

TEST_F(RecurringInputTest, FailureAfterTheInsertLeavesNoItemAndARetryMakesOne) {
  // The extras update is the second write; make it fail once.
  exec_or_throw(db(), "CREATE TEMP TRIGGER refuse_extras BEFORE UPDATE OF vat_rate_micro ON recurring_items "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const RecurringInput input = item_input("2026-05-01");
  EXPECT_FALSE(create_recurring_item(db(), book_.id, input, date_of("2026-05-15")).has_value());
  EXPECT_EQ(count("recurring_items"), 0);
  EXPECT_FALSE(db().in_transaction());

  exec_or_throw(db(), "DROP TRIGGER refuse_extras");
  EXPECT_TRUE(create_recurring_item(db(), book_.id, input, date_of("2026-05-15")).has_value());
  EXPECT_EQ(count("recurring_items"), 1);
}

// --- the repeat option of a transaction ------------------------------------

class RepeatTest : public testing::PlanningTest {
 protected:
  NewTransaction expense(std::string_view date, std::string amount = "250,00") {
    NewTransaction t;
    t.amount = std::move(amount);
    t.category_id = book_.expense.id;
    t.account_id = book_.cash.id;
    t.date = date_of(date);
    t.repeat = RepeatInput{.unit = "MONTH", .every = 1, .end_date = std::nullopt};
    return t;
  }
  RecurringSchedule only_schedule() {
    const std::vector<RecurringItem> items = query_recurring_items(db(), book_.id).value();
    if (items.size() != 1) throw std::runtime_error("expected one recurring item");
    return load_occurrence_rows(db(), items.front()).value();
  }
};

TEST_F(RepeatTest, NameComesFromTheDescriptionOrTheCategory) {
  struct NameCase {
    std::optional<std::string> description;
    std::string want;
  };
  const std::string long_text = repeat_text("ıİ", 40);  // 80 characters
  const std::vector<NameCase> cases = {
      {long_text, repeat_text("ıİ", 30)},
      {"   ", "Market"},
      {std::nullopt, "Market"},
      {"  Aidat  ", "Aidat"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.want);
    exec_or_throw(db(), "DELETE FROM recurring_occurrences; DELETE FROM recurring_items");
    NewTransaction t = expense("2026-03-10");
    t.description = c.description;
    ASSERT_TRUE(post_transaction(db(), book_.id, false, t).has_value());
    EXPECT_EQ(only_schedule().item.name, c.want);
  }
}

TEST_F(RepeatTest, UnsupportedRepeatOrBadRuleTakesTheTransactionBack) {
  const std::int64_t party = insert_test_party(db(), book_.id, "Ali");
  struct RefusedCase {
    std::string label;
    std::function<void(NewTransaction&)> change;
    std::string code;
  };
  const std::vector<RefusedCase> cases = {
      {"deferred",
       [&](NewTransaction& t) { t.deferred = DeferredInput{}; t.party_id = party; t.account_id = 0; },
       "repeat_not_supported"},
      {"card in 3 instalments",
       [&](NewTransaction& t) { t.account_id = book_.card.id; t.installments = 3; }, "repeat_not_supported"},
      {"exchange rate",
       [&](NewTransaction& t) { t.account_id = book_.foreign_cash.id; t.rate = "32,5"; }, "repeat_not_supported"},
      {"lower-case unit", [](NewTransaction& t) { t.repeat->unit = "month"; }, "invalid_recurrence"},
      {"every 0", [](NewTransaction& t) { t.repeat->every = 0; }, "invalid_recurrence"},
      {"end before the date", [](NewTransaction& t) { t.repeat->end_date = date_of("2026-03-09"); },
       "invalid_date_range"},
  };
  testing::hold_foreign(db(), book_, 100'000, 3'250'000);
  const testing::LedgerCounts before = ledger_counts(db());
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.label);
    NewTransaction t = expense("2026-03-10");
    c.change(t);
    const auto posted = post_transaction(db(), book_.id, false, t);
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().code, c.code);
    EXPECT_EQ(ledger_counts(db()), before);
    EXPECT_EQ(count("recurring_items"), 0);
    EXPECT_EQ(count("card_installments"), 0);
  }
}

TEST_F(RepeatTest, OneInstalmentOnACardStillRepeats) {
  NewTransaction t = expense("2026-03-10");
  t.account_id = book_.card.id;
  t.installments = 1;
  ASSERT_TRUE(post_transaction(db(), book_.id, false, t).has_value());
  EXPECT_EQ(only_schedule().item.account_id, book_.card.id);
}

TEST_F(RepeatTest, KeyUsedBeforeMakesNoSecondItem) {
  NewTransaction t = expense("2026-03-10");
  t.idempotency_key = "form-1";
  const PostingResult first = post_transaction(db(), book_.id, false, t).value();
  const PostingResult again = post_transaction(db(), book_.id, false, t).value();
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(again.entry_id, first.entry_id);
  EXPECT_EQ(count("recurring_items"), 1);
  EXPECT_EQ(count("recurring_occurrences"), 1);
}

TEST_F(RepeatTest, TheTransactionIsTheFirstOccurrenceOnTheLastOfJanuary) {
  NewTransaction t = expense("2026-01-31", "1.250,50");
  t.vat = VatInput{.rate_percent = "20", .included = true, .deductible = false};
  const PostingResult posted = post_transaction(db(), book_.id, false, t).value();
  const RecurringSchedule schedule = only_schedule();
  EXPECT_EQ(schedule.item.amount, 125050);
  ASSERT_EQ(schedule.rows.size(), 1u);
  EXPECT_EQ(schedule.rows[0].due_date, date_of("2026-01-31"));
  EXPECT_EQ(schedule.rows[0].entry_id, posted.entry_id);
  EXPECT_TRUE(schedule.rows[0].entry_posted);
  const RecurringView view = recurring_item_view(db(), book(), schedule, date_of("2026-02-10")).value();
  EXPECT_EQ(view.next_date, date_of("2026-02-28"));
  EXPECT_EQ(view.due_count, 0u);
  EXPECT_EQ(view.vat_rate_percent, "20");
  EXPECT_FALSE(view.vat_deductible);
}

TEST_F(RepeatTest, DailyAutoRepeatFiveDaysBackLeavesFivePendingDates) {
  NewTransaction t = expense("2026-05-10");
  t.repeat = RepeatInput{.unit = "DAY", .every = 1, .end_date = std::nullopt, .auto_post = true};
  ASSERT_TRUE(post_transaction(db(), book_.id, false, t).has_value());
  const RecurringSchedule schedule = only_schedule();
  const std::vector<Date> due =
      expand_occurrence_dates(schedule, schedule.item.active_from, date_of("2026-05-15")).value();
  EXPECT_EQ(due, (std::vector<Date>{date_of("2026-05-11"), date_of("2026-05-12"), date_of("2026-05-13"),
                                    date_of("2026-05-14"), date_of("2026-05-15")}));
  const RecurringRunResult run = post_due_occurrences(db(), book_.id, date_of("2026-05-15")).value();
  EXPECT_EQ(run, (RecurringRunResult{.posted = 5}));
}

// --- views and the list ----------------------------------------------------

class RecurringViewTest : public testing::PlanningTest {
 protected:
  RecurringView view_of(std::int64_t id, std::string_view today = "2026-05-15") {
    const RecurringItem item = load_recurring(db(), book_.id, id).value();
    return recurring_item_view(db(), book(), load_occurrence_rows(db(), item).value(), date_of(today)).value();
  }
};

TEST_F(RecurringViewTest, DueCountNextDateAndOverdueFollowTheCalendar) {
  struct ViewCase {
    std::string start;
    std::uint32_t due_count;
    std::string next;
    bool overdue;
  };
  const std::vector<ViewCase> cases = {
      {"2026-02-15", 4, "2026-02-15", true},   // the anchor, two monthly dates and today
      {"2026-05-16", 0, "2026-05-16", false},  // anchored tomorrow
      {"2026-05-15", 1, "2026-05-15", false},  // today alone is not overdue
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.start);
    const RecurringView view = view_of(create_item(item_input(c.start)));
    EXPECT_EQ(view.due_count, c.due_count);
    EXPECT_EQ(view.next_date, date_of(c.next));
    EXPECT_EQ(view.overdue, c.overdue);
    EXPECT_EQ(view.status, "ACTIVE");
    EXPECT_EQ(view.blocked, std::nullopt);
  }
}

TEST_F(RecurringViewTest, ShownStatusOfFinishedAndPausedItems) {
  RecurringInput ended = item_input("2026-03-01");
  ended.end_date = date_of("2026-04-30");
  const std::int64_t finished = create_item(ended);
  skip(finished, "2026-03-01");
  skip(finished, "2026-04-01");

  const std::int64_t cancelled = create_item(ended);
  skip(cancelled, "2026-03-01");
  const std::int64_t entry = testing::post_test_expense(db(), book_, "2026-04-01", 100000);
  ASSERT_TRUE(record_occurrence(db(), book_.id, cancelled, date_of("2026-04-01"), entry).has_value());
  ASSERT_TRUE(void_entry(db(), book_.id, entry, "yanlış").has_value());

  const std::int64_t paused = create_item(item_input("2026-02-15"));
  set_status(paused, "PAUSED");

  EXPECT_EQ(view_of(finished).status, "FINISHED");
  EXPECT_EQ(view_of(finished).next_date, std::nullopt);
  EXPECT_EQ(view_of(cancelled).status, "FINISHED");
  const RecurringView paused_view = view_of(paused);
  EXPECT_EQ(paused_view.status, "PAUSED");
  EXPECT_EQ(paused_view.due_count, 0u);
  EXPECT_EQ(paused_view.next_date, std::nullopt);
}

TEST_F(RecurringViewTest, OneOffAmountShowsAsTheNextAmountOnly) {
  const std::int64_t id = create_item(item_input("2026-06-01"));
  set_one_off(id, "2026-06-01", 175000);
  const RecurringView view = view_of(id);
  EXPECT_EQ(view.amount, 100000);
  EXPECT_EQ(view.next_amount, 175000);
  const RecurringSchedule schedule = load_occurrence_rows(db(), load_recurring(db(), book_.id, id).value()).value();
  EXPECT_EQ(next_occurrence_amount(std::nullopt, 100000, schedule), 100000);
  EXPECT_EQ(next_occurrence_amount(date_of("2026-07-01"), 100000, schedule), 100000);
}

TEST_F(RecurringViewTest, BlockedOnlyForAutoPostingItemsWithDueDates) {
  RecurringInput automatic = item_input("2026-04-15");
  automatic.auto_post = true;
  const std::int64_t auto_id = create_item(automatic);
  const std::int64_t manual_id = create_item(item_input("2026-04-15"));
  RecurringInput later = automatic;
  later.start_date = date_of("2026-06-15");
  const std::int64_t future_id = create_item(later);
  lock_book(db(), book_.id, "2026-04-15");

  EXPECT_EQ(view_of(auto_id).blocked, "period_locked");
  EXPECT_EQ(view_of(manual_id).blocked, std::nullopt);
  EXPECT_EQ(view_of(future_id).blocked, std::nullopt);

  lock_book(db(), book_.id, "2026-01-01");
  archive(book_.cash.id);
  EXPECT_EQ(view_of(auto_id).blocked, "account_archived");
}

TEST_F(RecurringViewTest, ListOrdersActiveByNextDateThenPausedThenEndedAndFinished) {
  const std::int64_t paused = create_item(item_input("2026-05-20"));
  set_status(paused, "PAUSED");
  const std::int64_t ended = create_item(item_input("2026-05-01"));
  set_status(ended, "ENDED");
  const std::int64_t tomorrow_a = create_item(item_input("2026-05-16"));
  const std::int64_t overdue = create_item(item_input("2026-04-10"));
  const std::int64_t tomorrow_b = create_item(item_input("2026-05-16"));
  RecurringInput done = item_input("2026-03-01");
  done.end_date = date_of("2026-03-01");
  const std::int64_t finished = create_item(done);
  skip(finished, "2026-03-01");

  const std::vector<RecurringView> views = load_recurring_list(db(), book_.id, date_of("2026-05-15")).value();
  std::vector<std::int64_t> ids;
  for (const RecurringView& view : views) ids.push_back(view.id);
  // Ended and finished items share the last rank and keep creation order.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{overdue, tomorrow_a, tomorrow_b, paused, ended, finished}));
}

TEST_F(RecurringViewTest, UpcomingDatesPassOverSkippedOnes) {
  const std::int64_t id = create_item(item_input("2026-05-04", "WEEK"));
  skip(id, "2026-05-18");
  skip(id, "2026-05-25");
  const RecurringSchedule schedule = load_occurrence_rows(db(), load_recurring(db(), book_.id, id).value()).value();
  const std::vector<Date> dates = upcoming_recurring_dates(schedule, date_of("2026-05-15"), 6).value();
  EXPECT_EQ(dates, (std::vector<Date>{date_of("2026-06-01"), date_of("2026-06-08"), date_of("2026-06-15"),
                                      date_of("2026-06-22"), date_of("2026-06-29"), date_of("2026-07-06")}));
}

TEST_F(RecurringViewTest, UnknownBookOrBrokenItemFailsTheWholeList) {
  EXPECT_EQ(load_recurring_list(db(), 9999, date_of("2026-05-15")).error().code, "not_found");
  create_item(item_input("2026-05-01"));
  const std::int64_t broken = create_item(item_input("2026-05-01"));
  // A category that no longer belongs to the book.
  exec_or_throw(db(), "PRAGMA foreign_keys = OFF; UPDATE recurring_items SET category_id = 9999 WHERE id = " +
                          std::to_string(broken) + "; PRAGMA foreign_keys = ON");
  EXPECT_EQ(load_recurring_list(db(), book_.id, date_of("2026-05-15")).error().code, "account_not_found");
}

}  // namespace
}  // namespace ov
