// Recurring, budget, goal, calendar, activity and report records: what each
// reader accepts and refuses, and the exact reply text of each writer.
#include "shell/records/planning_records.h"

#include <gtest/gtest.h>

#include <functional>

#include "record_probe.h"

namespace ov::records {
namespace {

using namespace testing;

#define REC_BASE R"("income":true,"name":"Kira","amount":"5000","categoryId":3,"accountId":4,"unit":"MONTH","every":1,"startDate":"2025-01-05","autoPost":false)"

TEST(PlanningRecords, RequiredOptionalAndTypedFields) {
  const auto activity = probe(read_activity_input);
  const auto output = probe(read_output_input);
  const auto period = probe(read_activity_period);
  const auto budget = probe(read_budget_input);
  const auto goal = probe(read_goal_input);
  const auto recurring = probe(read_recurring_input);
  const auto report = probe(read_report_request);
  const char* const missing = "missing required key";
  const char* const not_text = "expected a string";
  const char* const not_i64 = "expected a 64-bit integer";
  const char* const not_bool = "expected true or false";
  const RefusalCase cases[] = {
      {"ActivityInput", activity, R"({"kind":"FIELD","name":"Tarla"})", "", ""},
      {"ActivityInput", activity, R"({"kind":"FIELD","name":"Tarla","parentId":null,"startDate":null,"agreed":null})", "", ""},
      {"ActivityInput", activity, R"({"name":"Tarla"})", "input.kind", missing},
      {"ActivityInput", activity, R"({"kind":"FIELD","name":null})", "input.name", missing},
      {"ActivityInput", activity, R"({"kind":"FIELD","name":"T","parentId":1.5})", "input.parentId", not_i64},
      {"ActivityInput", activity, R"({"kind":"FIELD","name":"T","outputDate":"2025-13-01"})", "input.outputDate", "invalid date"},
      {"ActivityInput", activity, R"({"kind":"FIELD","name":"T","measure":25})", "input.measure", not_text},
      {"OutputInput", output, R"({"date":"2025-06-01","quantity":"45"})", "", ""},
      {"OutputInput", output, R"({"date":"2025-06-01","quantity":"45","note":null})", "", ""},
      {"OutputInput", output, R"({"quantity":"45"})", "input.date", missing},
      {"OutputInput", output, R"({"date":"01.06.2025","quantity":"45"})", "input.date", "invalid date"},
      {"OutputInput", output, R"({"date":"2025-06-01","quantity":45})", "input.quantity", not_text},
      {"ActivityPeriod", period, R"({})", "", ""},
      {"ActivityPeriod", period, R"({"from":null,"to":"2025-12-31"})", "", ""},
      {"ActivityPeriod", period, R"({"from":"2025-02-29"})", "input.from", "invalid date"},
      {"ActivityPeriod", period, R"(["2025-01-01","2025-12-31","x"])", "input", "expected at most 2 values"},
      {"BudgetInput", budget, R"({})", "", ""},
      {"BudgetInput", budget, R"({"categoryId":null,"amount":null,"onlyThisMonth":true})", "", ""},
      {"BudgetInput", budget, R"({"onlyThisMonth":null})", "input.onlyThisMonth", not_bool},
      {"BudgetInput", budget, R"([null,null,null])", "input.onlyThisMonth", not_bool},
      {"BudgetInput", budget, R"({"onlyThisMonth":"true"})", "input.onlyThisMonth", not_bool},
      {"BudgetInput", budget, R"({"categoryId":"5"})", "input.categoryId", not_i64},
      {"BudgetInput", budget, R"({"amount":500})", "input.amount", not_text},
      {"GoalInput", goal, R"({"name":"Tatil","target":"10000"})", "", ""},
      {"GoalInput", goal, R"({"name":"Tatil"})", "input.target", missing},
      {"GoalInput", goal, R"({"name":"Tatil","target":"1","targetDate":"2025-04-31"})", "input.targetDate", "invalid date"},
      {"GoalInput", goal, R"({"name":"Tatil","target":"1","accountId":-9223372036854775809})", "input.accountId", not_i64},
      {"RecurringInput", recurring, "{" REC_BASE "}", "", ""},
      {"RecurringInput", recurring, "{" REC_BASE R"(,"endDate":null,"note":null,"partyId":null,"activityId":null,"vat":null})", "", ""},
      {"RecurringInput", recurring, "{" REC_BASE R"(,"vat":{"ratePercent":"20","included":true,"deductible":false}})", "", ""},
      {"RecurringInput", recurring, "{" REC_BASE R"(,"vat":["20",true]})", "input.vat.deductible", missing},
      {"RecurringInput", recurring, "{" REC_BASE R"(,"vat":{"ratePercent":20,"included":true,"deductible":true}})", "input.vat.ratePercent", not_text},
      {"RecurringInput", recurring, R"({"name":"Kira","amount":"5000","categoryId":3,"accountId":4,"unit":"MONTH","every":1,"startDate":"2025-01-05","autoPost":false})", "input.income", missing},
      {"RecurringInput", recurring, R"({"income":true,"name":"Kira","amount":"5000","categoryId":3,"accountId":4,"unit":"MONTH","every":1,"startDate":"2025-01-05"})", "input.autoPost", missing},
      {"RecurringInput", recurring, R"({"income":1,"name":"Kira","amount":"5000","categoryId":3,"accountId":4,"unit":"MONTH","every":1,"startDate":"2025-01-05","autoPost":false})", "input.income", not_bool},
      {"RecurringInput", recurring, R"({"income":true,"name":"Kira","amount":"5000","categoryId":3,"accountId":4,"unit":"MONTH","every":"1","startDate":"2025-01-05","autoPost":false})", "input.every", not_i64},
      {"RecurringInput", recurring, "{" REC_BASE R"(,"endDate":"yarın"})", "input.endDate", "invalid date"},
      {"ReportRequest", report, R"({"kind":"SUMMARY","today":"2025-06-30"})", "", ""},
      {"ReportRequest", report, R"({"kind":"SUMMARY"})", "input.today", missing},
      {"ReportRequest", report, R"({"today":"2025-06-30"})", "input.kind", missing},
      {"ReportRequest", report, R"({"kind":"SUMMARY","today":"2025-06-30","partyId":"1"})", "input.partyId", not_i64},
      {"ReportRequest", report, R"({"kind":"SUMMARY","today":"2025-06-30","from":"2025-1-1"})", "input.from", "invalid date"},
  };
  for (const auto& c : cases) {
    auto error = c.read(J(c.json));
    if (*c.key == '\0') {
      EXPECT_FALSE(error.has_value()) << c.record << " " << c.json << ": " << (error ? error->reason : "");
      continue;
    }
    ASSERT_TRUE(error.has_value()) << c.record << " " << c.json;
    EXPECT_EQ(error->key, c.key) << c.record << " " << c.json;
    EXPECT_EQ(error->reason, c.reason) << c.record << " " << c.json;
  }
}

TEST(PlanningRecords, ObjectAndArrayGiveTheSameValues) {
  auto activity = read_activity_input(
      J(R"(["SEASON","Buğday",2,"2025-01-01","2025-08-01","not",null,"10","RENTED","2025","45","kg","2025-07-01","900"])"),
      "input").value();
  EXPECT_EQ(activity, (ActivityInput{"SEASON", "Buğday", 2, D("2025-01-01"), D("2025-08-01"), "not", std::nullopt,
                                     "10", "RENTED", "2025", "45", "kg", D("2025-07-01"), "900"}));
  EXPECT_EQ(read_activity_input(J(R"({"name":"Buğday","kind":"SEASON","parentId":2,"startDate":"2025-01-01",)"
                                  R"("endDate":"2025-08-01","note":"not","measure":"10","ownership":"RENTED",)"
                                  R"("season":"2025","output":"45","outputUnit":"kg","outputDate":"2025-07-01",)"
                                  R"("agreed":"900","unknown":{}})"),
                                "input").value(),
            activity);

  auto output = read_output_input(J(R"(["2025-06-01","12,5"])"), "input").value();
  EXPECT_EQ(output.date, D("2025-06-01"));
  EXPECT_EQ(output.quantity, "12,5");
  EXPECT_EQ(output.note, std::nullopt);

  EXPECT_EQ(read_activity_period(J(R"(["2025-01-01"])"), "period").value(), (ActivityPeriod{D("2025-01-01"), std::nullopt}));
  EXPECT_EQ(read_activity_period(J(R"({"to":"2025-12-31"})"), "period").value(), (ActivityPeriod{std::nullopt, D("2025-12-31")}));

  auto budget = read_budget_input(J(R"([7,"500",true])"), "input").value();
  EXPECT_EQ(budget.category_id, 7);
  EXPECT_EQ(budget.amount, "500");
  EXPECT_TRUE(budget.only_this_month);
  auto cleared = read_budget_input(J(R"([null,null])"), "input").value();
  EXPECT_EQ(cleared.category_id, std::nullopt);
  EXPECT_EQ(cleared.amount, std::nullopt);
  EXPECT_FALSE(cleared.only_this_month);

  auto goal = read_goal_input(J(R"(["Tatil","10.000","2025-12-31",5])"), "input").value();
  EXPECT_EQ(goal.name, "Tatil");
  EXPECT_EQ(goal.target, "10.000");
  EXPECT_EQ(goal.target_date, D("2025-12-31"));
  EXPECT_EQ(goal.account_id, 5);

  auto rec = read_recurring_input(
      J(R"([false,"Kira","5000",3,4,"MONTH",2,"2025-01-05","2025-12-05",true,"ev",8,9,["20",false,true]])"),
      "input").value();
  EXPECT_FALSE(rec.income);
  EXPECT_EQ(rec.name, "Kira");
  EXPECT_EQ(rec.amount, "5000");
  EXPECT_EQ(rec.category_id, 3);
  EXPECT_EQ(rec.account_id, 4);
  EXPECT_EQ(rec.unit, "MONTH");
  EXPECT_EQ(rec.every, 2);
  EXPECT_EQ(rec.start_date, D("2025-01-05"));
  EXPECT_EQ(rec.end_date, D("2025-12-05"));
  EXPECT_TRUE(rec.auto_post);
  EXPECT_EQ(rec.note, "ev");
  EXPECT_EQ(rec.party_id, 8);
  EXPECT_EQ(rec.activity_id, 9);
  ASSERT_TRUE(rec.vat.has_value());
  EXPECT_EQ(rec.vat->rate_percent, "20");
  EXPECT_FALSE(rec.vat->included);
  EXPECT_TRUE(rec.vat->deductible);

  auto report = read_report_request(J(R"(["PARTY","2025-01-01","2025-03-31",null,6,"2025-04-02"])"), "request").value();
  EXPECT_EQ(report, (ReportRequest{"PARTY", D("2025-01-01"), D("2025-03-31"), std::nullopt, 6, D("2025-04-02")}));
}

TEST(PlanningRecords, KeyGivenTwiceNeverReachesAReader) {
  EXPECT_FALSE(json::parse(R"({"onlyThisMonth":false,"onlyThisMonth":true})").has_value());
  EXPECT_FALSE(json::parse(R"({"vat":{"included":true,"included":false}})").has_value());
}

ActivityView small_activity() {
  ActivityView a;
  a.id = 4;
  a.kind = "SEASON";
  a.name = "Buğday";
  a.parent_id = 2;
  a.parent_name = "Tarla";
  a.start_date = D("2025-01-01");
  a.season = "2025";
  a.measure_text = "10";
  a.output_text = "45";
  a.output_unit = "kg";
  a.income = 1000;
  a.expense = 400;
  a.net = 600;
  a.payable = 50;
  a.entry_count = 3;
  a.cost_per_measure = 40;
  a.output_per_measure_text = "4,5";
  a.cost_per_output = 9;
  return a;
}

constexpr const char* kActivityJson =
    R"({"id":4,"kind":"SEASON","name":"Buğday","parentId":2,"parentName":"Tarla","startDate":"2025-01-01",)"
    R"("endDate":null,"note":null,"partyId":null,"partyName":null,"ownership":null,"season":"2025",)"
    R"("measureText":"10","outputText":"45","outputUnit":"kg","agreedText":null,"archived":false,)"
    R"("income":"1000","expense":"400","net":"600","receivable":"0","payable":"50","entryCount":3,)"
    R"("costPerMeasure":"40","outputPerMeasureText":"4,5","costPerOutput":"9","agreed":null,"unbilled":null})";

TEST(PlanningRecords, ActivityViewAndDetail) {
  EXPECT_EQ(write_activity_view(small_activity()), kActivityJson);

  ActivityDetail d;
  d.activity = small_activity();
  d.outputs = {ActivityOutputView{11, D("2025-07-01"), "45", std::nullopt}};
  d.entries = {ActivityEntry{21, D("2025-07-02"), EntryKind::Income, std::nullopt, "Satış", true, 1000, "Alt"}};
  EXPECT_EQ(write_activity_detail(d),
            std::string(R"({"activity":)") + kActivityJson +
                R"(,"children":[],"outputs":[{"id":11,"date":"2025-07-01","quantityText":"45","note":null}],)"
                R"("entries":[{"id":21,"date":"2025-07-02","kind":"INCOME","description":null,"category":"Satış",)"
                R"("income":true,"amount":"1000","via":"Alt"}]})");
}

TEST(PlanningRecords, BudgetViewWithAndWithoutGeneralLine) {
  BudgetView b{"TRY", D("2025-03-01"), D("2025-03-31"), -200, std::nullopt, {}};
  EXPECT_EQ(write_budget_view(b),
            R"({"currency":"TRY","monthStart":"2025-03-01","monthEnd":"2025-03-31","totalSpent":"-200","general":null,"categories":[]})");
  BudgetLine line{std::nullopt, "", 50000, 60000, 0, 10000, 120, "500,00"};
  BudgetLine food{7, "Market", 1000, 10, 990, 0, 1, "10,00"};
  b.general = line;
  b.categories = {food};
  EXPECT_EQ(write_budget_view(b),
            R"({"currency":"TRY","monthStart":"2025-03-01","monthEnd":"2025-03-31","totalSpent":"-200",)"
            R"("general":{"categoryId":null,"name":"","limit":"50000","spent":"60000","remaining":"0","over":"10000","percent":120,"limitText":"500,00"},)"
            R"("categories":[{"categoryId":7,"name":"Market","limit":"1000","spent":"10","remaining":"990","over":"0","percent":1,"limitText":"10,00"}]})");
}

TEST(PlanningRecords, CalendarViewKeepsItemsAndOverdueApart) {
  CalendarItem item{"LOAN", 3, 44, "Ev", D("2025-02-01"), 9000, "90,00", -3, true, false, true, "period_locked", false};
  CalendarView c{"TRY", D("2025-03-01"), D("2025-03-31"), {}, {item}, 0, 0};
  const std::string item_json =
      R"({"kind":"LOAN","id":3,"partId":44,"title":"Ev","date":"2025-02-01","amount":"9000","amountText":"90,00",)"
      R"("daysLeft":-3,"overdue":true,"inflow":false,"autoPost":true,"blocked":"period_locked","provisional":false})";
  EXPECT_EQ(write_calendar_view(c), R"({"currency":"TRY","from":"2025-03-01","to":"2025-03-31","items":[],"overdue":[)" +
                                        item_json + R"(],"inflowTotal":"0","outflowTotal":"0"})");
  EXPECT_EQ(write_calendar_items({item, item}), "[" + item_json + "," + item_json + "]");
}

TEST(PlanningRecords, GoalView) {
  GoalView g{2, "Tatil", 1000000, "10.000,00", std::nullopt, 9, "Tatil", 250000, 750000, 25, false, std::nullopt};
  EXPECT_EQ(write_goal_view(g),
            R"({"id":2,"name":"Tatil","target":"1000000","targetText":"10.000,00","targetDate":null,"accountId":9,)"
            R"("account":"Tatil","saved":"250000","remaining":"750000","percent":25,"reached":false,"daysLeft":null})");
  g.target_date = D("2025-12-31");
  g.days_left = -4;
  g.reached = true;
  EXPECT_EQ(write_goal_views({g}),
            R"([{"id":2,"name":"Tatil","target":"1000000","targetText":"10.000,00","targetDate":"2025-12-31","accountId":9,)"
            R"("account":"Tatil","saved":"250000","remaining":"750000","percent":25,"reached":true,"daysLeft":-4}])");
}

TEST(PlanningRecords, OccurrenceView) {
  OccurrenceView o{5, D("2025-03-05"), "Kira", false, 500000, "5.000,00", 4, true, OccurrenceState::Overdue,
                   std::nullopt, std::nullopt, -2, true, "account_archived"};
  EXPECT_EQ(write_occurrence_view(o),
            R"({"recurringId":5,"dueDate":"2025-03-05","name":"Kira","income":false,"amount":"500000","amountText":"5.000,00",)"
            R"("accountId":4,"customAmount":true,"state":"OVERDUE","entryId":null,"entryDate":null,"daysLeft":-2,)"
            R"("autoPost":true,"blocked":"account_archived"})");
  o.state = OccurrenceState::Done;
  o.entry_id = 70;
  o.entry_date = D("2025-03-06");
  o.blocked = std::nullopt;
  o.custom_amount = false;
  EXPECT_EQ(write_occurrence_view(o),
            R"({"recurringId":5,"dueDate":"2025-03-05","name":"Kira","income":false,"amount":"500000","amountText":"5.000,00",)"
            R"("accountId":4,"customAmount":false,"state":"DONE","entryId":70,"entryDate":"2025-03-06","daysLeft":-2,)"
            R"("autoPost":true,"blocked":null})");
}

TEST(PlanningRecords, RecurringView) {
  RecurringView r;
  r.id = 5;
  r.name = "Kira";
  r.amount = 500000;
  r.amount_text = "5.000,00";
  r.category_id = 3;
  r.category = "Kira gideri";
  r.account_id = 4;
  r.account = "Banka";
  r.unit = "MONTH";
  r.every = 1;
  r.vat_rate_percent = "20";
  r.vat_deductible = false;
  r.status = "ACTIVE";
  r.next_date = D("2025-04-05");
  r.next_amount = 500000;
  r.due_count = 2;
  r.overdue = true;
  EXPECT_EQ(write_recurring_views({r}),
            R"([{"id":5,"income":false,"name":"Kira","amount":"500000","amountText":"5.000,00","categoryId":3,)"
            R"("category":"Kira gideri","accountId":4,"account":"Banka","unit":"MONTH","every":1,"endDate":null,)"
            R"("autoPost":false,"note":null,"partyId":null,"vatRatePercent":"20","vatIncluded":true,"vatDeductible":false,)"
            R"("activityId":null,"status":"ACTIVE","nextDate":"2025-04-05","nextAmount":"500000","dueCount":2,)"
            R"("overdue":true,"blocked":null}])");
}

}  // namespace
}  // namespace ov::records
