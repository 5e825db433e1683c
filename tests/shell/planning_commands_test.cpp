// The planning commands through the real dispatcher: recurring items and
// their due dates, the automatic posting run, goals, the calendar and the
// forecast, budgets and activities, with their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book_command_fixture.h"

namespace ov {
namespace {

using namespace testing;

class PlanningCommands : public ::testing::Test {
 protected:
  PlanningCommands() : fb(create_fixture_book(h.db())) { book = fb.id; }

  std::string args(std::string_view rest) const { return with_book(book, rest); }

  // A monthly expense paid from the cash account, 100,00 each time.
  std::string recurring_input(std::string_view start, bool auto_post = false, std::string_view unit = "MONTH",
                              int every = 1, std::string_view name = "Kira") const {
    return R"({"income":false,"name":")" + std::string(name) + R"(","amount":"100","categoryId":)" +
           num(fb.expense.id) + R"(,"accountId":)" + num(fb.cash.id) + R"(,"unit":")" + std::string(unit) +
           R"(","every":)" + std::to_string(every) + R"(,"startDate":")" + std::string(start) +
           R"(","endDate":null,"autoPost":)" + (auto_post ? "true" : "false") +
           R"(,"note":null,"partyId":null,"activityId":null,"vat":null})";
  }
  std::int64_t add_recurring(std::string_view start, bool auto_post = false, std::string_view today = "2025-03-10") {
    auto r = h.call("add_recurring", args(R"("input":)" + recurring_input(start, auto_post) + R"(,"today":")" +
                                          std::string(today) + "\""));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  Reply item_call(std::string_view command, std::int64_t item, std::string_view rest) {
    return h.call(std::string(command), args(R"("recurringId":)" + num(item) + "," + std::string(rest)));
  }
  Reply detail(std::int64_t item, std::string_view today = "2025-03-10") {
    return item_call("get_recurring", item, R"("today":")" + std::string(today) + "\"");
  }
  static std::vector<std::string> dates_of(const json::Value& list, std::string_view key = "dueDate") {
    std::vector<std::string> out;
    for (const auto& o : list.items()) out.push_back(o.find(key)->as_string());
    return out;
  }

  CommandHarness h;
  FixtureBook fb;
  std::int64_t book = 0;
};

// --- recurring items ----------------------------------------------------------

TEST_F(PlanningCommands, AddListAndDetailShowTheOverdueAndUpcomingDates) {
  EXPECT_EQ(h.call("list_recurring", args(R"("today":"2025-03-10")")).json, "[]");
  const std::int64_t item = add_recurring("2025-01-05");
  auto list = parsed(h.call("list_recurring", args(R"("today":"2025-03-10")")));
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items()[0].find("name")->as_string(), "Kira");
  EXPECT_EQ(list.items()[0].find("status")->as_string(), "ACTIVE");

  auto d = parsed(detail(item));
  EXPECT_EQ(d.find("item")->find("dueCount")->as_int(), 3);
  EXPECT_EQ(dates_of(*d.find("open")),
            (std::vector<std::string>{"2025-01-05", "2025-02-05", "2025-03-05", "2025-04-05", "2025-05-05",
                                      "2025-06-05", "2025-07-05", "2025-08-05", "2025-09-05"}));
  EXPECT_EQ(d.find("history")->items().size(), 0u);
  EXPECT_EQ(detail(item + 1).code(), "recurring_not_found");
  EXPECT_EQ(h.call("get_recurring", R"({"bookId":999,"recurringId":1,"today":"2025-03-10"})").code(), "not_found");
}

TEST_F(PlanningCommands, FutureStartShowsOnlySixUpcomingDates) {
  const std::int64_t item = add_recurring("2026-01-01");
  auto d = parsed(detail(item));
  EXPECT_EQ(dates_of(*d.find("open")), (std::vector<std::string>{"2026-01-01", "2026-02-01", "2026-03-01",
                                                                 "2026-04-01", "2026-05-01", "2026-06-01"}));
}

TEST_F(PlanningCommands, HistoryKeepsPostedAndSkippedDatesLatestFirstEvenWhenPaused) {
  const std::int64_t item = add_recurring("2025-01-05");
  ASSERT_TRUE(item_call("skip_occurrence", item, R"("dueDate":"2025-01-05")").ok);
  ASSERT_TRUE(item_call("set_occurrence_amount", item, R"("dueDate":"2025-03-05","amount":"75")").ok);
  auto confirmed = item_call("confirm_occurrence", item,
                             R"("input":{"dueDate":"2025-02-05","amount":"100","date":"2025-02-06","accountId":)" +
                                 num(fb.cash.id) + "}");
  ASSERT_TRUE(confirmed.ok) << confirmed.json;
  ASSERT_TRUE(item_call("set_recurring_status", item, R"("action":"PAUSE","today":"2025-03-10")").ok);

  auto d = parsed(detail(item));
  EXPECT_EQ(d.find("open")->items().size(), 0u);
  EXPECT_EQ(dates_of(*d.find("history")), (std::vector<std::string>{"2025-02-05", "2025-01-05"}));
  EXPECT_EQ(d.find("history")->items()[0].find("state")->as_string(), "DONE");
  EXPECT_EQ(d.find("history")->items()[1].find("state")->as_string(), "SKIPPED");
}

TEST_F(PlanningCommands, HistoryListsTheLatestTwentyFourOfThirtyPostedDates) {
  const std::int64_t item = add_recurring("2022-09-01", true);
  auto run = h.call("run_recurring", args(R"("today":"2025-02-01")"));
  ASSERT_EQ(run.json, R"({"posted":30,"locked":0,"failed":0})");
  auto history = dates_of(*parsed(detail(item, "2025-02-01")).find("history"));
  ASSERT_EQ(history.size(), 24u);
  EXPECT_EQ(history.front(), "2025-02-01");
  EXPECT_EQ(history.back(), "2023-03-01");
}

TEST_F(PlanningCommands, StatusMovesFollowTheTable) {
  const std::int64_t item = add_recurring("2025-01-05");
  struct Case {
    const char* action;
    const char* code;  // "" when it succeeds
    const char* status;
  } cases[] = {
      {"pause", "recurring_status_invalid", "ACTIVE"},
      {"RESUME", "recurring_status_invalid", "ACTIVE"},
      {"PAUSE", "", "PAUSED"},
      {"PAUSE", "recurring_status_invalid", "PAUSED"},
      {"RESUME", "", "ACTIVE"},
      {"END", "", "ENDED"},
      {"RESUME", "recurring_status_invalid", "ENDED"},
      {"END", "recurring_status_invalid", "ENDED"},
  };
  for (const Case& c : cases) {
    auto r = item_call("set_recurring_status", item,
                       R"("action":")" + std::string(c.action) + R"(","today":"2025-03-10")");
    EXPECT_EQ(r.code(), c.code) << c.action << " " << r.json;
    EXPECT_EQ(query_text(h.db(), "SELECT status FROM recurring_items WHERE id = " + num(item)), c.status) << c.action;
  }
}

TEST_F(PlanningCommands, ResumeMovesTheStartToTodaySoThePauseNeverFallsDue) {
  const std::int64_t item = add_recurring("2025-01-05");
  ASSERT_TRUE(item_call("set_recurring_status", item, R"("action":"PAUSE","today":"2025-01-10")").ok);
  auto r = item_call("set_recurring_status", item, R"("action":"RESUME","today":"2025-04-10")");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(parsed(r).find("nextDate")->as_string(), "2025-05-05");
  EXPECT_EQ(query_text(h.db(), "SELECT active_from FROM recurring_items WHERE id = " + num(item)), "2025-04-10");

  // An item that starts after today keeps its later start on resume.
  const std::int64_t later = add_recurring("2026-01-01");
  ASSERT_TRUE(item_call("set_recurring_status", later, R"("action":"PAUSE","today":"2025-04-10")").ok);
  ASSERT_TRUE(item_call("set_recurring_status", later, R"("action":"RESUME","today":"2025-04-10")").ok);
  EXPECT_EQ(query_text(h.db(), "SELECT active_from FROM recurring_items WHERE id = " + num(later)), "2026-01-01");
}

TEST_F(PlanningCommands, UpdateMovesTheStartOnlyWhenTheRuleChanges) {
  const std::int64_t item = add_recurring("2025-01-05");
  auto update = [&](const std::string& input) {
    return item_call("update_recurring", item, R"("input":)" + input + R"(,"today":"2025-03-10")");
  };
  // The next pending date sent back as the start, with the kind flipped: the
  // item stays an expense and its overdue dates stay due.
  std::string flipped = recurring_input("2025-01-05");
  flipped.replace(flipped.find("\"income\":false"), 14, "\"income\":true");
  auto r = update(flipped);
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_FALSE(parsed(r).find("income")->as_bool());
  EXPECT_EQ(parsed(r).find("dueCount")->as_int(), 3);

  r = update(recurring_input("2025-03-01", false, "MONTH", 2));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(query_text(h.db(), "SELECT anchor_date || ' ' || active_from FROM recurring_items WHERE id = " +
                                   num(item)),
            "2025-03-01 2025-03-01");
  EXPECT_EQ(dates_of(*parsed(detail(item)).find("open")).front(), "2025-03-01");

  EXPECT_EQ(update(recurring_input("2025-03-01", false, "MONTH", 2, " ")).code(), "name_required");
}

TEST_F(PlanningCommands, UpdateWithoutPendingDateIgnoresANewStart) {
  const std::int64_t item = add_recurring("2024-01-05");
  exec_or_throw(h.db(), "UPDATE recurring_items SET end_date = '2024-02-10' WHERE id = " + num(item));
  for (const char* d : {"2024-01-05", "2024-02-05"})
    ASSERT_TRUE(item_call("skip_occurrence", item, R"("dueDate":")" + std::string(d) + "\"").ok);
  std::string input = recurring_input("2024-01-20");
  input.replace(input.find("\"endDate\":null"), 14, R"("endDate":"2024-02-10")");
  auto r = item_call("update_recurring", item, R"("input":)" + input + R"(,"today":"2025-03-10")");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(query_text(h.db(), "SELECT anchor_date FROM recurring_items WHERE id = " + num(item)), "2024-01-05");
}

TEST_F(PlanningCommands, EndedItemIsRefusedBeforeItsInputIsChecked) {
  const std::int64_t item = add_recurring("2025-01-05");
  ASSERT_TRUE(item_call("set_recurring_status", item, R"("action":"END","today":"2025-03-10")").ok);
  auto r = item_call("update_recurring", item,
                     R"("input":)" + recurring_input("2025-01-05", false, "MONTH", 0, "") + R"(,"today":"2025-03-10")");
  EXPECT_EQ(r.code(), "recurring_ended");
}

// --- occurrences ----------------------------------------------------------------

TEST_F(PlanningCommands, OccurrenceLifecycle) {
  const std::int64_t item = add_recurring("2025-01-05");
  auto r = item_call("get_occurrence", item, R"("dueDate":"2025-02-05","today":"2025-03-10")");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(parsed(r).find("state")->as_string(), "OVERDUE");
  EXPECT_EQ(parsed(r).find("amount")->as_string(), "10000");

  // A one-time amount survives the skip, and the date leaves the open list.
  EXPECT_EQ(item_call("set_occurrence_amount", item, R"("dueDate":"2025-02-05","amount":"1.250,50")").json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT amount FROM recurring_occurrences WHERE due_date = '2025-02-05'"), 125050);
  EXPECT_EQ(item_call("skip_occurrence", item, R"("dueDate":"2025-02-05")").json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT amount FROM recurring_occurrences WHERE due_date = '2025-02-05'"), 125050);
  EXPECT_EQ(dates_of(*parsed(detail(item)).find("open")).size(), 8u);

  struct Case {
    const char* command;
    const char* rest;
    const char* code;
  } refusals[] = {
      {"skip_occurrence", R"("dueDate":"2025-02-05")", "occurrence_not_pending"},
      {"get_occurrence", R"("dueDate":"2025-02-05","today":"2025-03-10")", "occurrence_not_pending"},
      {"get_occurrence", R"("dueDate":"2025-02-06","today":"2025-03-10")", "occurrence_not_pending"},
      {"set_occurrence_amount", R"("dueDate":"2025-03-05","amount":"0")", "amount_must_be_positive"},
      {"set_occurrence_amount", R"("dueDate":"2025-03-05","amount":"-5")", "amount_must_be_positive"},
      {"set_occurrence_amount", R"("dueDate":"2025-03-05","amount":"abc")", "invalid_amount"},
  };
  for (const Case& c : refusals) EXPECT_EQ(item_call(c.command, item, c.rest).code(), c.code) << c.command << c.rest;
  // The amount's error comes before the item is looked up.
  EXPECT_EQ(item_call("set_occurrence_amount", item + 9, R"("dueDate":"2025-03-05","amount":"abc")").code(),
            "invalid_amount");

  // Reopen forgets the skip and the amount; without a row it changes nothing.
  EXPECT_EQ(item_call("reopen_occurrence", item, R"("dueDate":"2025-02-05")").json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM recurring_occurrences"), 0);
  EXPECT_EQ(item_call("reopen_occurrence", item, R"("dueDate":"2025-02-05")").json, "null");
  EXPECT_EQ(item_call("reopen_occurrence", item + 9, R"("dueDate":"2025-02-05")").code(), "recurring_not_found");
}

TEST_F(PlanningCommands, ClearingAnAmountTakesEveryBlankForm) {
  const std::int64_t item = add_recurring("2025-01-05");
  for (const char* amount : {R"("amount":"")", R"("amount":"   ")", R"("amount":null)", ""}) {
    ASSERT_TRUE(item_call("set_occurrence_amount", item, R"("dueDate":"2025-03-05","amount":"80")").ok);
    std::string rest = R"("dueDate":"2025-03-05")";
    if (*amount) rest += "," + std::string(amount);
    EXPECT_EQ(item_call("set_occurrence_amount", item, rest).json, "null") << amount;
    EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM recurring_occurrences"), 0) << amount;
  }
}

TEST_F(PlanningCommands, ConfirmPostsOnceAndReopenRefusesAPostedDate) {
  const std::int64_t item = add_recurring("2025-01-05");
  const std::string input = R"("input":{"dueDate":"2025-01-05","amount":"90","date":"2025-01-06","accountId":)" +
                            num(fb.cash.id) + R"(,"idempotencyKey":"k1"})";
  auto first = item_call("confirm_occurrence", item, input);
  ASSERT_TRUE(first.ok) << first.json;
  const std::int64_t entry = parsed(first).find("entryId")->as_int();
  EXPECT_EQ(first.json, R"({"entryId":)" + num(entry) + R"(,"duplicate":false})");
  EXPECT_EQ(item_call("confirm_occurrence", item, input).json,
            R"({"entryId":)" + num(entry) + R"(,"duplicate":true})");
  EXPECT_EQ(item_call("reopen_occurrence", item, R"("dueDate":"2025-01-05")").code(), "occurrence_already_done");

  // A voided entry frees the date again.
  exec_or_throw(h.db(), "UPDATE entries SET status = 'VOID', voided_at = '2025-01-07T00:00:00Z' WHERE id = " + num(entry));
  EXPECT_EQ(item_call("reopen_occurrence", item, R"("dueDate":"2025-01-05")").json, "null");
  auto again = item_call("confirm_occurrence", item,
                         R"("input":["2025-01-05","90","2025-01-07",)" + num(fb.cash.id) + "]");
  EXPECT_TRUE(again.ok) << again.json;
}

TEST_F(PlanningCommands, ConfirmInputOfTheWrongShapeIsRefusedBeforeTheLock) {
  const std::int64_t item = add_recurring("2025-01-05");
  h.state().locked = true;
  for (const char* input : {R"(["2025-01-05","90","2025-01-06"])",
                            R"({"dueDate":"2025-01-05","amount":"90","date":"2025-01-06"})",
                            R"({"dueDate":"2025-01-05","amount":"90","date":"2025-01-06","accountId":1.5})",
                            R"(["2025-01-05","90","2025-01-06",1,null,6])"}) {
    auto r = item_call("confirm_occurrence", item, R"("input":)" + std::string(input));
    EXPECT_TRUE(r.refused_as_text()) << input << " " << r.json;
  }
  auto r = item_call("confirm_occurrence", item, R"("input":{"amount":"90"})");
  EXPECT_NE(r.json.find("dueDate"), std::string::npos) << r.json;
}

// --- posting due dates -----------------------------------------------------------

TEST_F(PlanningCommands, RunPostsEachDueDateOnce) {
  EXPECT_EQ(h.call("run_recurring", args(R"("today":"2025-03-10")")).json, R"({"posted":0,"locked":0,"failed":0})");
  add_recurring("2024-12-10", true);
  const std::int64_t paused = add_recurring("2024-12-10", true);
  ASSERT_TRUE(item_call("set_recurring_status", paused, R"("action":"PAUSE","today":"2025-03-10")").ok);
  add_recurring("2024-12-10", false);
  EXPECT_EQ(h.call("run_recurring", args(R"("today":"2025-03-10")")).json, R"({"posted":4,"locked":0,"failed":0})");
  EXPECT_EQ(h.call("run_recurring", args(R"("today":"2025-03-10")")).json, R"({"posted":0,"locked":0,"failed":0})");
  EXPECT_EQ(h.call("run_recurring", R"({"bookId":999,"today":"2025-03-10"})").code(), "not_found");
}

TEST_F(PlanningCommands, RunCountsLockedDatesAndPostsTheLaterOnes) {
  const std::int64_t item = add_recurring("2025-01-05", true);
  ASSERT_TRUE(item_call("set_occurrence_amount", item, R"("dueDate":"2025-03-05","amount":"55")").ok);
  exec_or_throw(h.db(), "UPDATE books SET lock_date = '2025-01-20' WHERE id = " + num(book));
  EXPECT_EQ(h.call("run_recurring", args(R"("today":"2025-03-10")")).json, R"({"posted":2,"locked":1,"failed":0})");
  auto history = parsed(detail(item)).find("history")->items();
  EXPECT_EQ(history[0].find("amount")->as_string(), "5500");
}

// --- goals -------------------------------------------------------------------

TEST_F(PlanningCommands, GoalsAddUpdateAndRemove) {
  EXPECT_EQ(h.call("list_goals", args(R"("today":"2025-03-10")")).json, "[]");
  auto added = h.call("add_goal", args(R"("input":{"name":"Tatil","target":"1.000","targetDate":"2025-03-20",)"
                                       R"("accountId":)" + num(fb.bank.id) + R"(},"today":"2025-03-10")"));
  ASSERT_TRUE(added.ok) << added.json;
  const std::int64_t goal = parsed(added).find("id")->as_int();
  EXPECT_EQ(added.json, R"({"id":)" + num(goal) + R"(,"name":"Tatil","target":"100000","targetText":"1.000,00",)"
                        R"("targetDate":"2025-03-20","accountId":)" + num(fb.bank.id) +
                        R"(,"account":"Banka","saved":"0","remaining":"100000","percent":0,"reached":false,)"
                        R"("daysLeft":10})");

  auto update = [&](std::int64_t id, const std::string& input) {
    return h.call("update_goal", args(R"("goalId":)" + num(id) + R"(,"input":)" + input + R"(,"today":"2025-03-10")"));
  };
  // Trimmed name, cleared date, and the account stays whatever is sent.
  auto r = update(goal, R"({"name":"  Yaz Tatili  ","target":"2.000","targetDate":null,"accountId":)" +
                            num(fb.cash.id) + "}");
  ASSERT_TRUE(r.ok) << r.json;
  auto v = parsed(r);
  EXPECT_EQ(v.find("name")->as_string(), "Yaz Tatili");
  EXPECT_EQ(v.find("target")->as_string(), "200000");
  EXPECT_TRUE(v.find("targetDate")->is_null());
  EXPECT_TRUE(v.find("daysLeft")->is_null());
  EXPECT_EQ(v.find("accountId")->as_int(), fb.bank.id);

  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "ş";
  struct Case {
    std::int64_t id;
    std::string name;
    const char* target;
    const char* code;
  } cases[] = {
      {goal, fifty, "10", ""},
      {goal, fifty + "ş", "10", "name_too_long"},
      {goal, "   ", "10", "name_required"},
      {goal, "Ev", "0", "amount_must_be_positive"},
      {goal, "Ev", "-5", "amount_must_be_positive"},
      {goal, "Ev", "x", "invalid_amount"},
      {goal + 1, "Ev", "10", "goal_not_found"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(update(c.id, R"({"name":")" + c.name + R"(","target":")" + c.target + R"(","targetDate":null})").code(),
              c.code)
        << c.name << " " << c.target;
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM savings_goals WHERE id = " + num(goal)), fifty);

  // A goal of another book is not found and stays as it was.
  const auto other = create_fixture_book(h.db(), "Dükkan");
  EXPECT_EQ(h.call("update_goal", with_book(other.id, R"("goalId":)" + num(goal) +
                                                          R"(,"input":{"name":"X","target":"5","targetDate":null},)"
                                                          R"("today":"2025-03-10")"))
                .code(),
            "goal_not_found");

  EXPECT_EQ(parsed(h.call("list_goals", args(R"("today":"2025-03-10")"))).items().size(), 1u);
  EXPECT_EQ(h.call("remove_goal", args(R"("goalId":)" + num(goal))).json, "null");
  EXPECT_EQ(h.call("remove_goal", args(R"("goalId":)" + num(goal))).code(), "goal_not_found");
}

// --- calendar and forecast ---------------------------------------------------------

TEST_F(PlanningCommands, CalendarWindowBounds) {
  auto window = [&](std::int64_t in_book, const char* from, const char* to) {
    return h.call("get_calendar", with_book(in_book, R"("from":")" + std::string(from) + R"(","to":")" + to +
                                                         R"(","today":"2025-03-10")"));
  };
  EXPECT_EQ(window(book, "2025-03-10", "2025-03-10").json,
            R"({"currency":"TRY","from":"2025-03-10","to":"2025-03-10","items":[],"overdue":[],)"
            R"("inflowTotal":"0","outflowTotal":"0"})");
  EXPECT_TRUE(window(book, "2025-01-01", "2027-03-12").ok);  // 800 days later
  EXPECT_EQ(window(book, "2025-01-01", "2027-03-13").code(), "invalid_date_range");
  EXPECT_EQ(window(999, "2025-03-10", "2025-03-09").code(), "invalid_date_range");
  EXPECT_EQ(window(999, "2025-03-10", "2025-03-10").code(), "not_found");
}

TEST_F(PlanningCommands, CalendarKeepsOverdueItemsBesideTheWindow) {
  add_recurring("2025-02-20");
  auto v = parsed(h.call("get_calendar", args(R"("from":"2025-03-01","to":"2025-04-30","today":"2025-03-10")")));
  EXPECT_EQ(dates_of(*v.find("items"), "date"), (std::vector<std::string>{"2025-03-20", "2025-04-20"}));
  EXPECT_EQ(dates_of(*v.find("overdue"), "date"), (std::vector<std::string>{"2025-02-20"}));
  EXPECT_EQ(v.find("outflowTotal")->as_string(), "20000");
  EXPECT_EQ(v.find("inflowTotal")->as_string(), "0");

  // A past window still builds up to today.
  v = parsed(h.call("get_calendar", args(R"("from":"2025-01-01","to":"2025-01-31","today":"2025-03-10")")));
  EXPECT_EQ(v.find("items")->items().size(), 0u);
  EXPECT_EQ(dates_of(*v.find("overdue"), "date"), (std::vector<std::string>{"2025-02-20"}));
}

TEST_F(PlanningCommands, ForecastPeriodsAndTotals) {
  post_test_entry(h.db(), book, two_line_draft(EntryKind::Income, date_of("2025-03-01"), fb.cash, fb.income, 50000));
  add_recurring("2025-03-20");
  auto r = h.call("get_forecast", args(R"("today":"2025-03-10","months":1)"));
  ASSERT_TRUE(r.ok) << r.json;
  auto v = parsed(r);
  EXPECT_EQ(v.find("cashNow")->as_string(), "50000");
  const auto& periods = v.find("periods")->items();
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[0].find("start")->as_string(), "2025-03-10");
  EXPECT_EQ(periods[0].find("end")->as_string(), "2025-03-31");
  EXPECT_EQ(periods[0].find("closing")->as_string(), "40000");
  EXPECT_EQ(periods[1].find("start")->as_string(), "2025-04-01");
  EXPECT_EQ(periods[1].find("closing")->as_string(), "30000");
  EXPECT_EQ(v.find("expense")->as_string(), "20000");
  EXPECT_EQ(v.find("closing")->as_string(), "30000");
  EXPECT_EQ(v.find("items")->items().size(), 2u);

  EXPECT_EQ(parsed(h.call("get_forecast", args(R"("today":"2025-03-10","months":24)"))).find("periods")->items().size(),
            25u);
  for (const char* months : {"0", "25", "4294967295"})
    EXPECT_EQ(h.call("get_forecast", args(R"("today":"2025-03-10","months":)" + std::string(months))).code(),
              "invalid_date_range")
        << months;
  EXPECT_EQ(h.call("get_forecast", R"({"bookId":999,"today":"2025-03-10","months":1})").code(), "not_found");
}

// --- budgets -----------------------------------------------------------------

TEST_F(PlanningCommands, BudgetOfTheMonthAndSettingALimit) {
  EXPECT_EQ(h.call("get_budget", args(R"("month":"2025-03-17")")).json,
            R"({"currency":"TRY","monthStart":"2025-03-01","monthEnd":"2025-03-31","totalSpent":"0",)"
            R"("general":null,"categories":[]})");
  auto r = h.call("set_budget", args(R"("input":{"amount":"500"},"month":"2025-03-17")"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(parsed(r).find("general")->find("limit")->as_string(), "50000");
  r = h.call("set_budget", args(R"("input":{"categoryId":null,"amount":"  "},"month":"2025-04-01")"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_TRUE(parsed(r).find("general")->is_null());

  struct Case {
    std::string input;
    const char* code;
  } cases[] = {
      {R"({"amount":"0"})", "amount_must_be_positive"},
      {R"({"categoryId":)" + num(fb.income.id) + R"(,"amount":"10"})", "category_mismatch"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(h.call("set_budget", args(R"("input":)" + c.input + R"(,"month":"2025-03-01")")).code(), c.code)
        << c.input;
  EXPECT_EQ(h.call("get_budget", R"({"bookId":999,"month":"2025-03-01"})").code(), "not_found");
}

// --- activities ----------------------------------------------------------------

TEST_F(PlanningCommands, ActivitiesCreateListArchiveAndOutputs) {
  auto add = [&](const char* kind, const char* name) {
    auto r = h.call("add_activity", args(R"("input":{"kind":")" + std::string(kind) + R"(","name":")" + name + "\"}"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  };
  const std::int64_t herd = add("HERD", "Süt İnekleri");
  const std::int64_t job = add("JOB", "Boya İşi");

  auto list = [&](const std::string& rest) { return parsed(h.call("list_activities", args(rest))); };
  EXPECT_EQ(list(R"("family":"LIVESTOCK")").find("activities")->items().size(), 1u);
  EXPECT_EQ(list(R"("family":"ALL","period":null)").find("activities")->items().size(), 2u);
  auto empty = h.call("list_activities", args(R"("family":"FARM")"));
  EXPECT_EQ(empty.json,
            R"({"currency":"TRY","activities":[],"seasons":[],"income":"0","expense":"0","net":"0"})");
  EXPECT_EQ(h.call("list_activities", args(R"("family":"ALL","period":{"from":"2025-03-02","to":"2025-03-01"})"))
                .code(),
            "invalid_date_range");

  auto updated = h.call("update_activity", args(R"("activityId":)" + num(job) +
                                                R"(,"input":{"kind":"JOB","name":"Çatı İşi"})"));
  ASSERT_TRUE(updated.ok) << updated.json;
  EXPECT_EQ(parsed(updated).find("name")->as_string(), "Çatı İşi");

  auto archive = [&](std::int64_t in_book, std::int64_t id, bool on) {
    return h.call("set_activity_archived", with_book(in_book, R"("activityId":)" + num(id) + R"(,"archived":)" +
                                                                  (on ? "true" : "false")));
  };
  EXPECT_EQ(archive(book, job, true).json, "null");
  auto options = [&](const std::string& rest) {
    std::vector<std::int64_t> ids;
    const json::Value reply = parsed(h.call("list_activity_options", args(rest)));
    for (const auto& o : reply.items()) ids.push_back(o.find("id")->as_int());
    return ids;
  };
  EXPECT_EQ(options(R"("keep":null)"), std::vector<std::int64_t>{herd});
  EXPECT_EQ(options(R"("keep":)" + num(job)), (std::vector<std::int64_t>{herd, job}));
  EXPECT_EQ(archive(book, job, false).json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT archived_at IS NULL FROM activities WHERE id = " + num(job)), 1);
  const auto other = create_fixture_book(h.db(), "Dükkan");
  EXPECT_EQ(archive(other.id, job, true).code(), "activity_not_found");
  EXPECT_EQ(query_int(h.db(), "SELECT archived_at IS NULL FROM activities WHERE id = " + num(job)), 1);

  std::vector<std::int64_t> outputs;
  for (const char* date : {"2025-01-05", "2025-03-05"}) {
    auto output = h.call("add_activity_output", args(R"("activityId":)" + num(herd) + R"(,"input":{"date":")" +
                                                     date + R"(","quantity":"120"})"));
    ASSERT_TRUE(output.ok) << output.json;
    outputs.push_back(parsed(output).find("outputs")->items()[0].find("id")->as_int());
  }
  auto detail = h.call("get_activity", args(R"("activityId":)" + num(herd) +
                                            R"(,"period":{"from":"2025-03-01","to":null})"));
  EXPECT_EQ(parsed(detail).find("outputs")->items().size(), 1u) << detail.json;
  const std::int64_t out_id = outputs[1];

  auto remove = [&](std::int64_t activity, std::int64_t id) {
    return h.call("remove_activity_output", args(R"("activityId":)" + num(activity) + R"(,"outputId":)" + num(id)));
  };
  EXPECT_EQ(remove(job, out_id).code(), "output_not_found");
  EXPECT_EQ(remove(job + 100, out_id).code(), "activity_not_found");
  // The reply covers every date, not the period the screen showed.
  auto removed = remove(herd, out_id);
  ASSERT_TRUE(removed.ok) << removed.json;
  EXPECT_EQ(parsed(removed).find("outputs")->items().size(), 1u);
  EXPECT_EQ(remove(herd, out_id).code(), "output_not_found");
}

// --- the frame: the lock and unreadable arguments --------------------------------

struct FrameCase {
  const char* command;
  const char* args;  // after "bookId":1,
};

const FrameCase kLockedCalls[] = {
    {"list_recurring", R"("today":"2025-03-10")"},
    {"get_recurring", R"("recurringId":1,"today":"2025-03-10")"},
    {"add_recurring", R"("input":{"income":false,"name":"K","amount":"1","categoryId":1,"accountId":1,"unit":"MONTH","every":1,"startDate":"2025-01-01","autoPost":false},"today":"2025-03-10")"},
    {"update_recurring", R"("recurringId":1,"input":{"income":false,"name":"K","amount":"1","categoryId":1,"accountId":1,"unit":"MONTH","every":1,"startDate":"2025-01-01","autoPost":false},"today":"2025-03-10")"},
    {"set_recurring_status", R"("recurringId":1,"action":"PAUSE","today":"2025-03-10")"},
    {"get_occurrence", R"("recurringId":1,"dueDate":"2025-03-05","today":"2025-03-10")"},
    {"skip_occurrence", R"("recurringId":1,"dueDate":"2025-03-05")"},
    {"reopen_occurrence", R"("recurringId":1,"dueDate":"2025-03-05")"},
    {"set_occurrence_amount", R"("recurringId":1,"dueDate":"2025-03-05","amount":"5")"},
    {"confirm_occurrence", R"("recurringId":1,"input":["2025-03-05","5","2025-03-05",1])"},
    {"run_recurring", R"("today":"2025-03-10")"},
    {"list_goals", R"("today":"2025-03-10")"},
    {"add_goal", R"("input":{"name":"T","target":"5"},"today":"2025-03-10")"},
    {"update_goal", R"("goalId":1,"input":{"name":"T","target":"5"},"today":"2025-03-10")"},
    {"remove_goal", R"("goalId":1)"},
    {"get_calendar", R"("from":"2025-03-10","to":"2025-03-01","today":"2025-03-10")"},
    {"get_forecast", R"("today":"2025-03-10","months":0)"},
    {"get_budget", R"("month":"2025-03-10")"},
    {"set_budget", R"("input":{},"month":"2025-03-10")"},
    {"list_activities", R"("family":"ALL")"},
    {"get_activity", R"("activityId":1)"},
    {"list_activity_options", R"("keep":null)"},
    {"add_activity", R"("input":{"kind":"JOB","name":"İş"})"},
    {"update_activity", R"("activityId":1,"input":{"kind":"JOB","name":"İş"})"},
    {"set_activity_archived", R"("activityId":1,"archived":true)"},
    {"add_activity_output", R"("activityId":1,"input":{"date":"2025-03-01","quantity":"1"})"},
    {"remove_activity_output", R"("activityId":1,"outputId":1)"},
};

TEST_F(PlanningCommands, EveryCommandRefusesWhileLockedAndChangesNothing) {
  add_recurring("2025-01-05");
  h.state().locked = true;
  for (const FrameCase& c : kLockedCalls) {
    auto r = h.call(c.command, args(c.args));
    EXPECT_EQ(r.json, kLockedReply) << c.command;
  }
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM recurring_occurrences"), 0);
  EXPECT_EQ(query_text(h.db(), "SELECT status FROM recurring_items"), "ACTIVE");
}

TEST_F(PlanningCommands, ArgumentsOfTheWrongTypeAreRefusedAsText) {
  const FrameCase cases[] = {
      {"list_recurring", R"("today":20250310)"},
      {"get_recurring", R"("recurringId":"1","today":"2025-03-10")"},
      {"add_recurring", R"("input":{"name":"K"},"today":"2025-03-10")"},
      {"update_recurring", R"("recurringId":1,"input":[],"today":"2025-03-10")"},
      {"set_recurring_status", R"("recurringId":1,"action":1,"today":"2025-03-10")"},
      {"get_occurrence", R"("recurringId":1,"dueDate":"2025-02-30","today":"2025-03-10")"},
      {"skip_occurrence", R"("recurringId":1)"},
      {"reopen_occurrence", R"("recurringId":1.5,"dueDate":"2025-03-05")"},
      {"set_occurrence_amount", R"("recurringId":1,"dueDate":"2025-03-05","amount":5)"},
      {"run_recurring", R"("today":null)"},
      {"list_goals", R"("today":"10.03.2025")"},
      {"add_goal", R"("input":{"name":"T","target":5},"today":"2025-03-10")"},
      {"update_goal", R"("goalId":true,"input":{"name":"T","target":"5"},"today":"2025-03-10")"},
      {"remove_goal", R"("goalId":"x")"},
      {"get_calendar", R"("from":"2025-03-10","today":"2025-03-10")"},
      {"get_forecast", R"("today":"2025-03-10","months":-1)"},
      {"get_forecast", R"("today":"2025-03-10","months":1.5)"},
      {"get_budget", R"("month":1)"},
      {"set_budget", R"("input":{"onlyThisMonth":null},"month":"2025-03-10")"},
      {"set_budget", R"("input":{"categoryId":"3"},"month":"2025-03-10")"},
      {"list_activities", R"("family":1)"},
      {"get_activity", R"("activityId":1,"period":{"from":5})"},
      {"list_activity_options", R"("keep":"x")"},
      {"add_activity", R"("input":{"kind":"JOB"})"},
      {"update_activity", R"("activityId":1,"input":"x")"},
      {"set_activity_archived", R"("activityId":1,"archived":"yes")"},
      {"add_activity_output", R"("activityId":1,"input":{"quantity":"1"})"},
      {"remove_activity_output", R"("activityId":1)"},
  };
  for (const FrameCase& c : cases) {
    auto r = h.call(c.command, args(c.args));
    EXPECT_TRUE(r.refused_as_text()) << c.command << " " << c.args << " " << r.json;
  }
}

}  // namespace
}  // namespace ov
