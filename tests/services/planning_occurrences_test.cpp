// Occurrences of recurring items: the expansion of a rule into pending dates,
// the state and guard of one date, and confirming and auto-posting them on a
// real database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/transactions.h"
#include "services/planning/recurring.h"
#include "services/recurring_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::lock_book;
using testing::query_int;
using testing::query_text;

std::vector<Date> dates_of(std::initializer_list<std::string_view> texts) {
  std::vector<Date> dates;
  for (std::string_view text : texts) dates.push_back(date_of(text));
  return dates;
}

RecurringSchedule schedule_of(std::string unit, std::uint32_t every, std::string_view anchor,
                              std::string status = "ACTIVE") {
  RecurringSchedule schedule;
  schedule.item.unit = unit;
  schedule.item.every = every;
  schedule.item.anchor_date = date_of(anchor);
  schedule.item.active_from = date_of(anchor);
  schedule.item.status = std::move(status);
  schedule.rule = RecurrenceRule::make(parse_recurrence_unit(unit).value(), every, date_of(anchor)).value();
  return schedule;
}

Occurrence done_row(Date date) {
  Occurrence row;
  row.due_date = date;
  row.entry_id = 1;
  row.entry_posted = true;
  return row;
}

Occurrence skipped_row(Date date) {
  Occurrence row;
  row.due_date = date;
  row.skipped = true;
  return row;
}

Occurrence one_off_row(Date date, Amount amount) {
  Occurrence row;
  row.due_date = date;
  row.amount = amount;
  return row;
}

// --- expansion --------------------------------------------------------------

TEST(OccurrenceExpansionTest, DatesComeFromTheAnchorAndStayInsideTheWindow) {
  struct ExpandCase {
    std::string label;
    std::string unit;
    std::uint32_t every;
    std::string anchor;
    std::optional<std::string> end;
    std::string from, to;
    std::vector<Date> want;
  };
  const std::vector<ExpandCase> cases = {
      {"monthly on the 31st", "MONTH", 1, "2026-01-31", {}, "2026-01-01", "2026-05-31",
       dates_of({"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30", "2026-05-31"})},
      {"yearly on 29 February", "YEAR", 1, "2028-02-29", {}, "2029-01-01", "2032-12-31",
       dates_of({"2029-02-28", "2030-02-28", "2031-02-28", "2032-02-29"})},
      {"every second Monday from a Wednesday", "WEEK", 2, "2026-05-04", {}, "2026-05-06", "2026-06-01",
       dates_of({"2026-05-18", "2026-06-01"})},
      {"every third day", "DAY", 3, "2026-05-01", {}, "2026-05-02", "2026-05-10",
       dates_of({"2026-05-04", "2026-05-07", "2026-05-10"})},
      {"end date cuts the window", "MONTH", 1, "2026-01-15", "2026-03-15", "2026-01-01", "2026-12-31",
       dates_of({"2026-01-15", "2026-02-15", "2026-03-15"})},
      {"from after to", "DAY", 1, "2026-01-01", {}, "2026-05-10", "2026-05-09", {}},
      {"end before from", "DAY", 1, "2026-01-01", "2026-04-30", "2026-05-01", "2026-05-31", {}},
      {"anchor after to", "DAY", 1, "2026-06-01", {}, "2026-05-01", "2026-05-31", {}},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecurringSchedule schedule = schedule_of(c.unit, c.every, c.anchor);
    if (c.end) schedule.item.end_date = date_of(*c.end);
    EXPECT_EQ(expand_occurrence_dates(schedule, date_of(c.from), date_of(c.to)).value(), c.want);
  }
}

TEST(OccurrenceExpansionTest, LongCatchUpIsHandedOutAThousandAtATime) {
  const Date today = date_of("2026-05-15");
  const Date anchor = add_days(today, -1499).value();
  RecurringSchedule schedule = schedule_of("DAY", 1, date_text(anchor));
  const std::vector<Date> first = expand_occurrence_dates(schedule, anchor, today).value();
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(first.front(), anchor);
  EXPECT_EQ(first.back(), add_days(anchor, 999).value());

  for (const Date date : first) schedule.rows.push_back(done_row(date));
  const std::vector<Date> rest = expand_occurrence_dates(schedule, anchor, today).value();
  ASSERT_EQ(rest.size(), 500u);
  EXPECT_EQ(rest.front(), add_days(anchor, 1000).value());
  EXPECT_EQ(rest.back(), today);
}

TEST(OccurrenceExpansionTest, DoneAndSkippedDatesDropButOneOffAmountsStay) {
  RecurringSchedule schedule = schedule_of("MONTH", 1, "2026-01-15");
  schedule.rows.push_back(done_row(date_of("2026-01-15")));
  Occurrence cancelled;
  cancelled.due_date = date_of("2026-03-15");
  cancelled.entry_id = 7;  // a voided entry: linked, not posted
  schedule.rows.insert(schedule.rows.end(), {skipped_row(date_of("2026-02-15")), cancelled,
                                             one_off_row(date_of("2026-04-15"), 5000)});
  EXPECT_EQ(expand_occurrence_dates(schedule, date_of("2026-01-01"), date_of("2026-05-15")).value(),
            dates_of({"2026-04-15", "2026-05-15"}));
}

TEST(OccurrenceGuardTest, OnlyWaitingDatesOnTheScheduleArePending) {
  RecurringSchedule schedule = schedule_of("MONTH", 1, "2026-01-15");
  schedule.item.active_from = date_of("2026-02-01");  // resumed after a pause
  schedule.item.end_date = date_of("2026-12-15");
  schedule.rows.push_back(done_row(date_of("2026-03-15")));
  schedule.rows.insert(schedule.rows.end(),
                       {skipped_row(date_of("2026-04-15")), one_off_row(date_of("2026-05-15"), 5000)});

  struct GuardCase {
    std::string date;
    bool pending;
  };
  const std::vector<GuardCase> cases = {
      {"2026-01-15", false},  // before active-from
      {"2026-02-15", true},
      {"2026-02-16", false},  // between two dates
      {"2026-03-15", false},  // done
      {"2026-04-15", false},  // skipped
      {"2026-05-15", true},   // a one-off amount keeps it pending
      {"2026-12-15", true},
      {"2027-01-15", false},  // after the end
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.date);
    const Status result = pending_occurrence(schedule, date_of(c.date));
    EXPECT_EQ(result.has_value(), c.pending);
    if (!c.pending) {
      EXPECT_EQ(result.error().code, "occurrence_not_pending");
    }
  }
}

TEST(OccurrenceGuardTest, PausedAndEndedItemsHaveNoPendingDates) {
  for (const std::string status : {"PAUSED", "ENDED"}) {
    SCOPED_TRACE(status);
    const RecurringSchedule schedule = schedule_of("DAY", 1, "2026-05-01", status);
    EXPECT_TRUE(expand_occurrence_dates(schedule, date_of("2026-05-01"), date_of("2026-05-15")).value().empty());
    EXPECT_EQ(pending_occurrence(schedule, date_of("2026-05-10")).error().code, "occurrence_not_pending");
  }
}

// --- the view of one date --------------------------------------------------

class OccurrenceViewTest : public testing::PlanningTest {
 protected:
  RecurringSchedule schedule(std::int64_t id) {
    return load_occurrence_rows(db(), load_recurring(db(), book_.id, id).value()).value();
  }
  OccurrenceView view(std::int64_t id, std::string_view date) {
    return occurrence_item(db(), book(), schedule(id), date_of(date), date_of("2026-05-15")).value();
  }
};

TEST_F(OccurrenceViewTest, StateAndDaysLeftFollowTheRowAndToday) {
  RecurringInput input = item_input("2026-05-10", "DAY");
  const std::int64_t id = create_item(input);
  skip(id, "2026-05-11");
  set_one_off(id, "2026-05-16", 42000);
  const std::int64_t entry = testing::post_test_expense(db(), book_, "2026-05-13", 99000);
  ASSERT_TRUE(record_occurrence(db(), book_.id, id, date_of("2026-05-12"), entry).has_value());
  ASSERT_TRUE(void_entry(db(), book_.id, entry, "yanlış").has_value());

  struct StateCase {
    std::string date;
    OccurrenceState state;
    std::int64_t days_left;
    Amount amount;
    bool custom;
  };
  const std::vector<StateCase> cases = {
      {"2026-05-15", OccurrenceState::Due, 0, 100000, false},
      {"2026-05-14", OccurrenceState::Overdue, -1, 100000, false},
      {"2026-05-17", OccurrenceState::Upcoming, 2, 100000, false},
      {"2026-05-16", OccurrenceState::Upcoming, 1, 42000, true},
      {"2026-05-11", OccurrenceState::Skipped, -4, 100000, false},
      {"2026-05-12", OccurrenceState::Cancelled, -3, 99000, false},  // the entry's own amount
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.date);
    const OccurrenceView v = view(id, c.date);
    EXPECT_EQ(v.state, c.state);
    EXPECT_EQ(v.days_left, c.days_left);
    EXPECT_EQ(v.amount, c.amount);
    EXPECT_EQ(v.custom_amount, c.custom);
    EXPECT_EQ(v.blocked, std::nullopt);  // not an auto-posting item
  }
  const OccurrenceView cancelled = view(id, "2026-05-12");
  EXPECT_EQ(cancelled.entry_id, entry);
  EXPECT_EQ(cancelled.entry_date, date_of("2026-05-13"));
  EXPECT_EQ(as_str(cancelled.state), "CANCELLED");
  EXPECT_EQ(view(id, "2026-05-16").amount_text, "420,00");
}

TEST_F(OccurrenceViewTest, AutoPostingDatesShowWhyPostingWouldBeRefused) {
  RecurringInput input = item_input("2026-05-10", "DAY");
  input.auto_post = true;
  const std::int64_t id = create_item(input);
  lock_book(db(), book_.id, "2026-05-14");
  EXPECT_EQ(view(id, "2026-05-14").blocked, "period_locked");
  EXPECT_EQ(view(id, "2026-05-15").blocked, std::nullopt);

  archive(book_.cash.id);
  EXPECT_EQ(view(id, "2026-05-15").blocked, "account_archived");
  EXPECT_EQ(view(id, "2026-05-14").blocked, "period_locked");  // the lock is named first
  EXPECT_EQ(view(id, "2026-05-16").blocked, std::nullopt);     // upcoming dates are not checked
}

// --- confirming and auto-posting -------------------------------------------

class OccurrencePostTest : public testing::PlanningTest {
 protected:
  std::int64_t auto_item(std::string_view start, std::int64_t account) {
    RecurringInput input = item_input(start);
    input.account_id = account;
    input.auto_post = true;
    return create_item(input);
  }
  // date:amount of every posted entry's money line on the account, by date.
  std::string postings(std::int64_t account) {
    return query_text(db(), "SELECT COALESCE(group_concat(d || ':' || a, ' '), '') FROM (SELECT e.date d, "
                            "-l.amount a FROM entries e JOIN entry_lines l ON l.entry_id = e.id WHERE e.status = "
                            "'POSTED' AND l.account_id = " + std::to_string(account) + " ORDER BY e.date, e.id)");
  }
  RecurringRunResult run(std::string_view today = "2026-05-15") {
    return post_due_occurrences(db(), book_.id, date_of(today)).value();
  }
  std::vector<Date> pending(std::int64_t id) {
    const RecurringSchedule s = load_occurrence_rows(db(), load_recurring(db(), book_.id, id).value()).value();
    return expand_occurrence_dates(s, s.item.active_from, date_of("2026-05-15")).value();
  }
  std::string lines_of(std::int64_t entry_id) {
    return query_text(db(), "SELECT group_concat(a.subtype || ' ' || l.amount, ', ') FROM (SELECT * FROM "
                            "entry_lines WHERE entry_id = " + std::to_string(entry_id) +
                                " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }
  ConfirmInput confirm(std::string_view due, std::string amount = "1.000,00") {
    return ConfirmInput{.due_date = date_of(due), .amount = std::move(amount), .date = date_of(due),
                        .account_id = book_.cash.id, .idempotency_key = std::nullopt};
  }
};

TEST_F(OccurrencePostTest, RunPostsEveryDueDateOnceAndCountsLockedOnesApart) {
  struct RunCase {
    std::optional<std::string> lock;
    RecurringRunResult first, second;
    std::string posted;
    std::vector<Date> still_pending;
  };
  const std::vector<RunCase> cases = {
      {std::nullopt, {.posted = 4}, {},
       "2026-02-15:100000 2026-03-15:100000 2026-04-15:100000 2026-05-15:100000", {}},
      {"2026-03-15", {.posted = 2, .locked = 2}, {.locked = 2}, "2026-04-15:100000 2026-05-15:100000",
       dates_of({"2026-02-15", "2026-03-15"})},
  };
  int n = 0;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.lock.value_or("no lock"));
    book_ = testing::create_fixture_book(db(), "Defter " + std::to_string(++n));  // a fresh book per case
    const std::int64_t id = auto_item("2026-02-15", book_.bank.id);
    if (c.lock) lock_book(db(), book_.id, *c.lock);
    EXPECT_EQ(run(), c.first);
    EXPECT_EQ(run(), c.second);
    EXPECT_EQ(postings(book_.bank.id), c.posted);
    EXPECT_EQ(pending(id), c.still_pending);
  }
}

TEST_F(OccurrencePostTest, FailedDateStopsOnlyItsOwnItem) {
  const std::int64_t broken = auto_item("2026-04-15", book_.bank.id);
  const std::int64_t healthy = auto_item("2026-04-15", book_.cash.id);
  archive(book_.bank.id);
  EXPECT_EQ(run(), (RecurringRunResult{.posted = 2, .failed = 1}));
  EXPECT_EQ(pending(broken).size(), 2u);
  EXPECT_TRUE(pending(healthy).empty());
  EXPECT_EQ(postings(book_.bank.id), "");
}

TEST_F(OccurrencePostTest, RunUsesOneOffAmountsAndLeavesPausedAndManualItemsAlone) {
  const std::int64_t id = auto_item("2026-04-15", book_.cash.id);
  set_one_off(id, "2026-05-15", 125050);
  const std::int64_t paused = auto_item("2026-04-15", book_.bank.id);
  set_status(paused, "PAUSED");
  RecurringInput manual = item_input("2026-04-15");
  manual.account_id = book_.bank.id;
  create_item(manual);
  EXPECT_EQ(run(), (RecurringRunResult{.posted = 2}));
  EXPECT_EQ(postings(book_.cash.id), "2026-04-15:100000 2026-05-15:125050");
  EXPECT_EQ(postings(book_.bank.id), "");
}

TEST_F(OccurrencePostTest, ConfirmPostsTheChosenValuesOnceAndAnswersARepeatedKey) {
  const std::int64_t id = create_item(item_input("2026-04-15"));
  ConfirmInput input = confirm("2026-05-15", "1.111,11");
  input.date = date_of("2026-05-17");
  input.account_id = book_.bank.id;
  input.idempotency_key = "onay-1";
  const PostingResult first = confirm_recurring_occurrence(db(), book_.id, id, input).value();
  EXPECT_FALSE(first.duplicate);
  EXPECT_EQ(postings(book_.bank.id), "2026-05-17:111111");
  EXPECT_EQ(query_text(db(), "SELECT description FROM entries WHERE id = " + std::to_string(first.entry_id)), "Kira");
  EXPECT_EQ(query_int(db(), "SELECT entry_id FROM recurring_occurrences WHERE due_date = '2026-05-15'"),
            first.entry_id);

  const PostingResult again = confirm_recurring_occurrence(db(), book_.id, id, input).value();
  EXPECT_EQ(again, (PostingResult{.entry_id = first.entry_id, .duplicate = true}));
  input.idempotency_key = "onay-2";
  EXPECT_EQ(confirm_recurring_occurrence(db(), book_.id, id, input).error().code, "occurrence_not_pending");
  EXPECT_EQ(count("entries"), 1);
}

TEST_F(OccurrencePostTest, ConfirmRefusesDatesThatDoNotWaitAndWritesNothing) {
  const std::int64_t id = create_item(item_input("2026-04-15"));
  skip(id, "2026-04-15");
  const std::int64_t paused = create_item(item_input("2026-04-15"));
  set_status(paused, "PAUSED");
  struct ConfirmCase {
    std::string label;
    std::int64_t item;
    std::string due;
    std::string code;
  };
  const std::vector<ConfirmCase> cases = {
      {"between two dates", id, "2026-05-01", "occurrence_not_pending"},
      {"skipped date", id, "2026-04-15", "occurrence_not_pending"},
      {"paused item", paused, "2026-05-15", "occurrence_not_pending"},
      {"unknown item", 9999, "2026-05-15", "recurring_not_found"},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(confirm_recurring_occurrence(db(), book_.id, c.item, confirm(c.due)).error().code, c.code);
  }
  EXPECT_EQ(count("entries"), 0);
  EXPECT_EQ(count("recurring_occurrences"), 1);
}

TEST_F(OccurrencePostTest, ConfirmIntoALockedDateLeavesTheDatePending) {
  const std::int64_t id = create_item(item_input("2026-04-15"));
  lock_book(db(), book_.id, "2026-04-30");
  ConfirmInput input = confirm("2026-05-15");
  input.date = date_of("2026-04-30");
  EXPECT_EQ(confirm_recurring_occurrence(db(), book_.id, id, input).error().code, "period_locked");
  EXPECT_EQ(pending(id), dates_of({"2026-04-15", "2026-05-15"}));
  EXPECT_EQ(count("entries"), 0);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(OccurrencePostTest, VatItemPostsLikeAHandTypedTransaction) {
  RecurringInput input = item_input("2026-05-15");
  input.vat = VatInput{.rate_percent = "20", .included = true, .deductible = true};
  input.party_id = testing::insert_test_party(db(), book_.id, "Ev Sahibi");
  input.activity_id = insert_activity("Dükkan");
  const std::int64_t id = create_item(input);
  const PostingResult occurrence = confirm_recurring_occurrence(db(), book_.id, id, confirm("2026-05-15")).value();

  NewTransaction typed;
  typed.amount = "1.000,00";
  typed.category_id = book_.expense.id;
  typed.account_id = book_.cash.id;
  typed.date = date_of("2026-05-15");
  typed.vat = VatInput{.rate_percent = "20", .included = true, .deductible = true};
  typed.party_id = input.party_id;
  typed.activity_id = input.activity_id;
  const PostingResult by_hand = post_transaction(db(), book_.id, false, typed).value();
  EXPECT_EQ(lines_of(occurrence.entry_id), lines_of(by_hand.entry_id));
  EXPECT_EQ(lines_of(occurrence.entry_id), "EXPENSE_CATEGORY 83333, VAT_INPUT 16667, CASH -100000");
  const auto activity_lines = [&](std::int64_t entry) {
    return query_int(db(), "SELECT COUNT(*) FROM entry_lines WHERE activity_id = " +
                               std::to_string(*input.activity_id) + " AND entry_id = " + std::to_string(entry));
  };
  EXPECT_GT(activity_lines(occurrence.entry_id), 0);
  EXPECT_EQ(activity_lines(occurrence.entry_id), activity_lines(by_hand.entry_id));
  EXPECT_EQ(query_int(db(), "SELECT party_id FROM entries WHERE id = " + std::to_string(occurrence.entry_id)),
            *input.party_id);
}

}  // namespace
}  // namespace ov
