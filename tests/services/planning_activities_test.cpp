// Activities on a real database: the rules of each kind, the form checks and
// the duplicate test, outputs, the detail, the figures and views, the family
// lists with their season sums, and the labelled choices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "services/activity_ledger_fixture.h"
#include "services/planning/activities.h"
#include "services/planning/activity_list.h"
#include "storage/repo/entries.h"
#include "support/scoped_env.h"

namespace ov {
namespace {

using testing::code_of;
using testing::date_of;
using testing::exec_or_throw;
using testing::file_time_of;
using testing::post_activity_expense;
using testing::post_activity_income;
using testing::post_credit_debt;
using testing::query_int;
using testing::query_text;
using testing::settle_debt;
using testing::value_or_throw;

class ActivitiesTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  ActivityInput input(std::string kind, std::string name) {
    ActivityInput in;
    in.kind = std::move(kind);
    in.name = std::move(name);
    return in;
  }
  std::int64_t create(const ActivityInput& in) {
    return value_or_throw(create_activity(db(), book_.id, in, clock_), "create_activity").id;
  }
  std::int64_t create(std::string kind, std::string name, std::optional<std::int64_t> parent = std::nullopt) {
    ActivityInput in = input(std::move(kind), std::move(name));
    in.parent_id = parent;
    return create(in);
  }
  void archive(std::int64_t id) {
    exec_or_throw(db(), "UPDATE activities SET archived_at = '2026-01-01T00:00:00Z' WHERE id = " + std::to_string(id));
  }
  std::int64_t activity_count() { return query_int(db(), "SELECT COUNT(*) FROM activities"); }
  std::int64_t output_count() { return query_int(db(), "SELECT COUNT(*) FROM activity_outputs"); }
  std::string column(std::int64_t id, std::string_view name) {
    return query_text(
        db(), "SELECT CAST(" + std::string(name) + " AS TEXT) FROM activities WHERE id = " + std::to_string(id));
  }
  ActivityView view_of(std::int64_t id, const ActivityPeriod& period = {}) {
    return value_or_throw(load_activity_detail(db(), book_.id, id, period), "load_activity_detail").activity;
  }
  std::int64_t party(std::string_view name = "Ali Çiftçi") { return testing::insert_test_party(db(), book_.id, name); }
  // Two postings whose sum no longer fits 64 bits: every read of the
  // book's activity figures fails from then on.
  void make_figures_unreadable(std::int64_t activity_id) {
    post_activity_income(db(), book_, "2026-02-01", 5'000'000'000'000'000'000, activity_id);
    testing::forget_ledger_volume(db());
    post_activity_income(db(), book_, "2026-02-02", 5'000'000'000'000'000'000, activity_id);
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(db());
  FixedClock clock_{file_time_of("2026-05-20T08:00:00Z")};
};

// --- kinds and form checks ------------------------------------------------------

TEST_F(ActivitiesTest, EveryKindIsCreatedUnderItsOwnRules) {
  const std::int64_t field = create("FIELD", "Tarla A");
  const std::int64_t herd = create("HERD", "Süt İnekleri");
  struct Case {
    std::string kind;
    std::optional<std::int64_t> parent;
    std::optional<std::string> ownership;
    bool output;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"PROJECT", std::nullopt, std::nullopt, false, "ok"},
      {"FIELD", std::nullopt, "OWNED", false, "ok"},
      {"SEASON", field, std::nullopt, true, "ok"},
      {"SEASON", std::nullopt, std::nullopt, true, "ok"},
      {"HERD", std::nullopt, std::nullopt, true, "ok"},
      {"JOB", std::nullopt, std::nullopt, false, "ok"},
      {"CHANNEL", std::nullopt, std::nullopt, false, "ok"},
      {"OTHER", std::nullopt, std::nullopt, false, "ok"},
      // A parent only for a SEASON, and only a FIELD as the parent.
      {"SEASON", herd, std::nullopt, false, "invalid_activity_kind"},
      {"FIELD", field, std::nullopt, false, "invalid_activity_kind"},
      {"HERD", field, std::nullopt, false, "invalid_activity_kind"},
      {"JOB", field, std::nullopt, false, "invalid_activity_kind"},
      // Ownership only on a FIELD.
      {"HERD", std::nullopt, "RENTED", false, "invalid_activity_kind"},
      {"PROJECT", std::nullopt, "OWNED", false, "invalid_activity_kind"},
      // Outputs only for HERD and SEASON.
      {"FIELD", std::nullopt, std::nullopt, true, "invalid_activity_kind"},
      {"JOB", std::nullopt, std::nullopt, true, "invalid_activity_kind"},
      {"PROJECT", std::nullopt, std::nullopt, true, "invalid_activity_kind"},
      {"herd", std::nullopt, std::nullopt, false, "invalid_activity_kind"},
      {" HERD", std::nullopt, std::nullopt, false, "invalid_activity_kind"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " #" + std::to_string(n));
    ActivityInput in = input(c.kind, "Faaliyet " + std::to_string(n++));
    in.parent_id = c.parent;
    in.ownership = c.ownership;
    if (c.output) in.output = "10";
    const std::int64_t activities_before = activity_count();
    const std::int64_t outputs_before = output_count();
    const Result<ActivityView> created = create_activity(db(), book_.id, in, clock_);
    EXPECT_EQ(code_of(created), c.code);
    if (!created) {
      EXPECT_EQ(activity_count(), activities_before) << "a refused activity leaves nothing behind";
      EXPECT_EQ(output_count(), outputs_before);
      continue;
    }
    EXPECT_EQ(created->kind, c.kind);
    EXPECT_EQ(created->parent_id, c.parent);
    EXPECT_EQ(created->ownership, c.ownership);
    EXPECT_EQ(output_count(), outputs_before + (c.output ? 1 : 0));
    if (c.parent) {
      EXPECT_EQ(created->parent_name, "Tarla A");
    }
  }
}

TEST_F(ActivitiesTest, FormChecksRefuseBadFieldsInTheirOrder) {
  const std::int64_t other_book = testing::insert_test_book(db(), "Başka Defter");
  exec_or_throw(db(), "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" + std::to_string(other_book) +
                          ", 'FIELD', 'Yabancı Tarla', '2026-01-01T00:00:00Z')");
  const std::int64_t foreign_field = db().last_insert_rowid();
  const std::string sixty(60, 'x');
  const std::string turkish_sixty = "Çığşöü" + std::string(54, 'i');  // 60 characters, more bytes

  struct Case {
    std::string label;
    std::function<void(ActivityInput&)> change;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"name of 60 Turkish characters", [&](ActivityInput& in) { in.name = turkish_sixty; }, "ok"},
      {"name of 61 characters", [&](ActivityInput& in) { in.name = sixty + "y"; }, "name_too_long"},
      {"name of spaces", [](ActivityInput& in) { in.name = "   "; }, "name_required"},
      {"end equal to start", [](ActivityInput& in) { in.start_date = in.end_date = date_of("2026-04-01"); }, "ok"},
      {"end before start",
       [](ActivityInput& in) {
         in.start_date = date_of("2026-04-01");
         in.end_date = date_of("2026-03-31");
       },
       "invalid_date_range"},
      {"only an end date", [](ActivityInput& in) { in.end_date = date_of("1990-01-01"); }, "ok"},
      {"ownership in lower case", [](ActivityInput& in) { in.ownership = "rented"; }, "invalid_activity_kind"},
      {"parent of another book", [&](ActivityInput& in) { in.parent_id = foreign_field; }, "activity_not_found"},
      {"missing party", [](ActivityInput& in) { in.party_id = 999; }, "party_not_found"},
      {"season of 31 characters", [](ActivityInput& in) { in.season = std::string(31, 's'); }, "name_too_long"},
      {"measure of zero", [](ActivityInput& in) { in.measure = "0"; }, "invalid_quantity"},
      {"negative measure", [](ActivityInput& in) { in.measure = "-3"; }, "invalid_quantity"},
      {"measure that is no number", [](ActivityInput& in) { in.measure = "on iki"; }, "invalid_quantity"},
      {"output of zero", [](ActivityInput& in) { in.output = "0"; }, "invalid_quantity"},
      {"agreed amount of zero", [](ActivityInput& in) { in.agreed = "0"; }, "amount_must_be_positive"},
      {"agreed amount with three decimals", [](ActivityInput& in) { in.agreed = "1,005"; }, "too_many_decimals"},
      {"note of 301 characters", [](ActivityInput& in) { in.note = std::string(301, 'n'); }, "name_too_long"},
      {"note of 300 characters", [](ActivityInput& in) { in.note = std::string(300, 'n'); }, "ok"},
      {"output unit of 21 characters", [](ActivityInput& in) { in.output_unit = std::string(21, 'u'); },
       "name_too_long"},
      // The first failing check wins: the name before the dates, the
      // dates before the quantities.
      {"long name and bad dates",
       [&](ActivityInput& in) {
         in.name = sixty + "y";
         in.start_date = date_of("2026-04-01");
         in.end_date = date_of("2026-03-01");
       },
       "name_too_long"},
      {"bad dates and bad measure",
       [](ActivityInput& in) {
         in.start_date = date_of("2026-04-01");
         in.end_date = date_of("2026-03-01");
         in.measure = "x";
       },
       "invalid_date_range"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ActivityInput in = input("SEASON", "Buğday " + std::to_string(n++));
    c.change(in);
    const std::int64_t before = activity_count();
    EXPECT_EQ(code_of(create_activity(db(), book_.id, in, clock_)), c.code);
    if (c.code != "ok") {
      EXPECT_EQ(activity_count(), before);
    }
  }
}

TEST_F(ActivitiesTest, StoresTheNormalizedFields) {
  const std::int64_t customer = party();
  ActivityInput in = input("FIELD", "  Tarla B  ");
  in.ownership = "RENTED";
  in.measure = "12,5";
  in.season = "  2026 yaz ";
  in.note = "   ";
  in.output_unit = " kg ";
  in.agreed = "1.500,50";
  in.party_id = customer;
  in.start_date = date_of("2026-03-01");
  const ActivityView view = value_or_throw(create_activity(db(), book_.id, in, clock_), "create");
  EXPECT_EQ(column(view.id, "name"), "Tarla B");
  EXPECT_EQ(column(view.id, "ownership"), "RENTED");
  EXPECT_EQ(column(view.id, "measure_micro"), "12500000");
  EXPECT_EQ(column(view.id, "season"), "2026 yaz");
  EXPECT_EQ(column(view.id, "note"), "<NULL>");
  EXPECT_EQ(column(view.id, "output_unit"), "kg");
  EXPECT_EQ(column(view.id, "agreed_amount"), "150050");
  EXPECT_EQ(column(view.id, "start_date"), "2026-03-01");
  EXPECT_EQ(column(view.id, "end_date"), "<NULL>");
  EXPECT_EQ(column(view.id, "created_at"), "2026-05-20T08:00:00Z");
  EXPECT_EQ(view.measure_text, "12,5");
  EXPECT_EQ(view.agreed_text, "1.500,50");
  EXPECT_EQ(view.party_name, "Ali Çiftçi");

  ActivityInput blank = input("FIELD", "Tarla C");
  blank.ownership = " ";
  blank.measure = "  ";
  const std::int64_t id = create(blank);
  EXPECT_EQ(column(id, "ownership"), "<NULL>");
  EXPECT_EQ(column(id, "measure_micro"), "<NULL>");
}

TEST_F(ActivitiesTest, DuplicatesShareKindParentSeasonAndFoldedName) {
  const std::int64_t field = create("FIELD", "Tarla A");
  const std::int64_t other_field = create("FIELD", "Tarla B");
  ActivityInput first = input("HERD", "Şişli İnek Sürüsü");
  create(first);
  ActivityInput seasoned = input("SEASON", "Buğday");
  seasoned.parent_id = field;
  seasoned.season = "2026";
  create(seasoned);
  const std::int64_t archived = create("JOB", "Eski İş");
  archive(archived);

  struct Case {
    std::string kind;
    std::string name;
    std::optional<std::int64_t> parent;
    std::optional<std::string> season;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"HERD", "şişli inek sürüsü", std::nullopt, std::nullopt, "already_exists"},
      {"HERD", "SISLI  INEK   SURUSU", std::nullopt, std::nullopt, "already_exists"},
      {"HERD", "Şişli İnek Sürüsü", std::nullopt, "2026", "ok"},
      {"PROJECT", "Şişli İnek Sürüsü", std::nullopt, std::nullopt, "ok"},
      {"SEASON", "buğday", field, " 2026 ", "already_exists"},
      {"SEASON", "Buğday", field, "2026 yaz", "ok"},
      {"SEASON", "Buğday", field, "2026 Yaz", "ok"},  // seasons compare byte for byte
      {"SEASON", "Buğday", other_field, "2026", "ok"},
      {"SEASON", "Buğday", std::nullopt, "2026", "ok"},
      {"JOB", "eski iş", std::nullopt, std::nullopt, "already_exists"},  // archived ones count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.name);
    ActivityInput in = input(c.kind, c.name);
    in.parent_id = c.parent;
    in.season = c.season;
    EXPECT_EQ(code_of(create_activity(db(), book_.id, in, clock_)), c.code);
  }
}

TEST_F(ActivitiesTest, FirstOutputIsDatedByOutputDateThenEndThenStartThenToday) {
  struct Case {
    std::optional<std::string> start, end, output_date;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "2026-05-20"},
      {"2026-01-10", std::nullopt, std::nullopt, "2026-01-10"},
      {"2026-01-10", "2026-02-10", std::nullopt, "2026-02-10"},
      {"2026-01-10", "2026-02-10", "2026-03-10", "2026-03-10"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ActivityInput in = input("HERD", "Sürü " + std::to_string(n++));
    if (c.start) in.start_date = date_of(*c.start);
    if (c.end) in.end_date = date_of(*c.end);
    if (c.output_date) in.output_date = date_of(*c.output_date);
    in.output = "100";
    const ActivityView view = value_or_throw(create_activity(db(), book_.id, in, clock_), "create");
    EXPECT_EQ(query_text(db(),
                         "SELECT date || ' ' || quantity_micro || ' ' || COALESCE(note, '-') FROM "
                         "activity_outputs WHERE activity_id = " +
                             std::to_string(view.id)),
              c.expected + " 100000000 -");
    EXPECT_EQ(view.output_text, "100");
  }
}

// Every entry's "today" is the user's day; at 00:30 in Istanbul on 1 March the
// UTC day is still 29 February.
TEST_F(ActivitiesTest, AFirstOutputWithoutDatesTakesTheLocalDay) {
  const testing::ScopedEnv zone("TZ", "<+03>-3");
  ActivityInput in = input("HERD", "Gece Sürüsü");
  in.output = "5";
  const FixedClock half_past_midnight(file_time_of("2028-02-29T21:30:00Z"));
  const ActivityView view = value_or_throw(create_activity(db(), book_.id, in, half_past_midnight), "create");
  EXPECT_EQ(query_text(db(), "SELECT date FROM activity_outputs WHERE activity_id = " + std::to_string(view.id)),
            "2028-03-01");
}

// --- editing ----------------------------------------------------------------------

TEST_F(ActivitiesTest, EditReplacesEveryFieldKeepsTheKindAndRecordsNoOutput) {
  ActivityInput in = input("HERD", "Koyunlar");
  in.measure = "40";
  in.note = "yayla";
  in.season = "2026";
  const std::int64_t id = create(in);

  ActivityInput change = input("JOB", "Koyun Sürüsü");
  change.output = "25";
  change.output_date = date_of("2026-05-01");
  const ActivityView edited = value_or_throw(edit_activity(db(), book_.id, id, change), "edit");
  EXPECT_EQ(edited.kind, "HERD");
  EXPECT_EQ(edited.name, "Koyun Sürüsü");
  EXPECT_EQ(edited.measure_text, std::nullopt);
  EXPECT_EQ(column(id, "note"), "<NULL>");
  EXPECT_EQ(column(id, "season"), "<NULL>");
  EXPECT_EQ(column(id, "kind"), "HERD");
  EXPECT_EQ(output_count(), 0);

  // Saved unchanged it does not collide with itself; a bad output text is
  // still refused although it is never stored.
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, id, change)), "ok");
  change.output = "-1";
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, id, change)), "invalid_quantity");
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, 4242, change)), "activity_not_found");

  // A FIELD stays a FIELD: it may take an ownership but never a parent.
  const std::int64_t field = create("FIELD", "Tarla");
  ActivityInput owned = input("SEASON", "Tarla");
  owned.ownership = "OWNED";
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, field, owned)), "ok");
  owned.parent_id = field;
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, field, owned)), "invalid_activity_kind");
}

TEST_F(ActivitiesTest, EditCollidingWithAnotherActivityIsRefused) {
  create("HERD", "Keçiler");
  const std::int64_t second = create("HERD", "Koyunlar");
  EXPECT_EQ(code_of(edit_activity(db(), book_.id, second, input("HERD", "KEÇİLER"))), "already_exists");
  EXPECT_EQ(column(second, "name"), "Koyunlar");
}

TEST_F(ActivitiesTest, WritesWhoseReplyFailsKeepNothing) {
  const std::int64_t herd = create("HERD", "Koyunlar");
  make_figures_unreadable(herd);
  const std::int64_t activities = activity_count();

  ActivityInput created = input("SEASON", "Arpa");
  created.output = "5";
  EXPECT_NE(code_of(create_activity(db(), book_.id, created, clock_)), "ok");
  EXPECT_EQ(activity_count(), activities);

  EXPECT_NE(code_of(edit_activity(db(), book_.id, herd, input("HERD", "Yeni Ad"))), "ok");
  EXPECT_EQ(column(herd, "name"), "Koyunlar") << "the edit must not stay when its reply failed";

  const OutputInput output{.date = date_of("2026-05-01"), .quantity = "12", .note = std::nullopt};
  EXPECT_NE(code_of(record_activity_output(db(), book_.id, herd, output, clock_)), "ok");
  EXPECT_NE(code_of(record_activity_output(db(), book_.id, herd, output, clock_)), "ok");
  EXPECT_EQ(output_count(), 0) << "a retried output must not be counted twice";
}

// --- outputs ------------------------------------------------------------------------

TEST_F(ActivitiesTest, OutputsAreTakenOnlyByHerdsAndSeasons) {
  const std::int64_t herd = create("HERD", "Tavuklar");
  archive(herd);
  const std::int64_t season = create("SEASON", "Mısır");
  const OutputInput output{.date = date_of("2020-01-01"), .quantity = "3", .note = std::nullopt};
  for (const std::string kind : {"FIELD", "JOB", "PROJECT", "CHANNEL", "OTHER"}) {
    const std::int64_t id = create(kind, "Çıktısız " + kind);
    EXPECT_EQ(code_of(record_activity_output(db(), book_.id, id, output, clock_)), "invalid_activity_kind") << kind;
  }
  EXPECT_EQ(code_of(record_activity_output(db(), book_.id, 999, output, clock_)), "activity_not_found");
  EXPECT_EQ(output_count(), 0);
  EXPECT_EQ(code_of(record_activity_output(db(), book_.id, herd, output, clock_)), "ok") << "archived still takes them";
  EXPECT_EQ(code_of(record_activity_output(db(), book_.id, season, output, clock_)), "ok");
  EXPECT_EQ(output_count(), 2);
}

TEST_F(ActivitiesTest, OutputQuantitiesAndNotes) {
  const std::int64_t herd = create("HERD", "İnekler");
  struct Case {
    std::string quantity;
    std::optional<std::string> note;
    std::string code;
    std::string stored;  // quantity and note as stored
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"1.250,5", std::nullopt, "ok", "1250500000 <NULL>", "1.250,5"},
      {"45", "  sabah sağımı ", "ok", "45000000 sabah sağımı", "45"},
      {"2", "   ", "ok", "2000000 <NULL>", "2"},
      {"1", std::string(200, 'n'), "ok", "1000000 " + std::string(200, 'n'), "1"},
      {"1", std::string(201, 'n'), "name_too_long", "", ""},
      {"0", std::nullopt, "invalid_quantity", "", ""},
      {"-4", std::nullopt, "invalid_quantity", "", ""},
      {"", std::nullopt, "invalid_quantity", "", ""},
      {"1,1234567", std::nullopt, "invalid_quantity", "", ""},
      {"99999999999999", std::nullopt, "invalid_quantity", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    const std::int64_t before = output_count();
    const OutputInput output{.date = date_of("2026-04-01"), .quantity = c.quantity, .note = c.note};
    const Result<ActivityDetail> detail = record_activity_output(db(), book_.id, herd, output, clock_);
    EXPECT_EQ(code_of(detail), c.code);
    if (!detail) {
      EXPECT_EQ(output_count(), before);
      continue;
    }
    EXPECT_EQ(query_text(db(),
                         "SELECT quantity_micro || ' ' || COALESCE(note, '<NULL>') FROM activity_outputs "
                         "ORDER BY id DESC LIMIT 1"),
              c.stored);
    ASSERT_FALSE(detail->outputs.empty());
    EXPECT_EQ(detail->outputs.front().quantity_text, c.shown);
  }
}

// --- detail ---------------------------------------------------------------------

TEST_F(ActivitiesTest, DetailOfAFieldShowsItsSeasonThroughTheChild) {
  const std::int64_t field = create("FIELD", "Tarla A");
  const std::int64_t season = create("SEASON", "Buğday", field);
  post_activity_expense(db(), book_, "2026-03-01", 10'000, field);
  post_activity_income(db(), book_, "2026-03-05", 70'000, season);
  const auto output = [&](std::string_view date, std::string quantity) {
    value_or_throw(record_activity_output(db(), book_.id, season,
                                          OutputInput{.date = date_of(date), .quantity = std::move(quantity)}, clock_),
                   "record");
  };
  output("2026-06-01", "100");
  output("2026-06-30", "50");
  output("2026-07-01", "7");

  const ActivityDetail of_field = value_or_throw(load_activity_detail(db(), book_.id, field, {}), "detail");
  ASSERT_EQ(of_field.children.size(), 1u);
  EXPECT_EQ(of_field.children[0].id, season);
  EXPECT_TRUE(of_field.outputs.empty()) << "a season's outputs are not the field's";
  ASSERT_EQ(of_field.entries.size(), 2u);
  EXPECT_EQ(of_field.entries[0].via, "Buğday");
  EXPECT_TRUE(of_field.entries[0].income);
  EXPECT_EQ(of_field.entries[0].amount, 70'000);
  EXPECT_EQ(of_field.entries[1].via, std::nullopt);
  EXPECT_EQ(of_field.entries[1].category, "Market");
  EXPECT_EQ(of_field.activity.output_text, std::nullopt);

  const ActivityPeriod june{.from = date_of("2026-06-01"), .to = date_of("2026-06-30")};
  const ActivityDetail of_season = value_or_throw(load_activity_detail(db(), book_.id, season, june), "detail");
  ASSERT_EQ(of_season.outputs.size(), 2u);
  EXPECT_EQ(of_season.outputs[0].date, date_of("2026-06-30"));
  EXPECT_EQ(of_season.activity.output_text, "150");
  EXPECT_TRUE(of_season.entries.empty()) << "the March income lies outside June";

  const ActivityDetail from_only = value_or_throw(
      load_activity_detail(db(), book_.id, season, ActivityPeriod{.from = date_of("2026-06-30")}), "detail");
  EXPECT_EQ(from_only.outputs.size(), 2u);
  EXPECT_EQ(from_only.activity.output_text, "57");

  EXPECT_EQ(code_of(load_activity_detail(db(), book_.id, season,
                                         ActivityPeriod{.from = date_of("2026-06-02"), .to = date_of("2026-06-01")})),
            "invalid_date_range");
  EXPECT_EQ(code_of(load_activity_detail(db(), book_.id, 999, {})), "activity_not_found");
  EXPECT_EQ(code_of(load_activity_detail(db(), 999, season, {})), "not_found");
}

TEST_F(ActivitiesTest, DetailSplitsAnEntryTouchingBothSidesAndCountsOnlyPostedLines) {
  const std::int64_t job = create("JOB", "Boya İşi");
  // One entry with an income and an expense line on the same job.
  const std::int64_t both = testing::post_test_entry(
      db(), book_.id,
      testing::draft_of(EntryKind::Adjustment, "2026-04-01",
                        {testing::tagged_line(book_.expense, 3'000, job), testing::tagged_line(book_.cash, 7'000, {}),
                         testing::tagged_line(book_.income, -10'000, job)}));
  const std::int64_t voided = post_activity_income(db(), book_, "2026-04-02", 5'000, job);
  testing::check_ok(mark_entry_void(db(), book_.id, voided, std::nullopt), "void");
  // The activity on a cash line is neither income nor expense.
  testing::post_test_entry(db(), book_.id,
                           testing::draft_of(EntryKind::Income, "2026-04-03",
                                             {testing::tagged_line(book_.cash, 900, job),
                                              testing::tagged_line(book_.income, -900, std::nullopt)}));

  const ActivityDetail detail = value_or_throw(load_activity_detail(db(), book_.id, job, {}), "detail");
  ASSERT_EQ(detail.entries.size(), 2u);
  for (const ActivityEntry& row : detail.entries) {
    EXPECT_EQ(row.id, both);
    EXPECT_EQ(row.kind, EntryKind::Adjustment);
    EXPECT_EQ(row.amount, row.income ? 10'000 : 3'000);
    EXPECT_EQ(row.category, row.income ? "Maaş" : "Market");
  }
  EXPECT_NE(detail.entries[0].income, detail.entries[1].income) << "one row per side";
  EXPECT_EQ(detail.activity.income, 10'000);
  EXPECT_EQ(detail.activity.expense, 3'000);
  EXPECT_EQ(detail.activity.entry_count, 1);
}

TEST_F(ActivitiesTest, DetailKeepsTheTwoHundredNewestEntries) {
  const std::int64_t herd = create("HERD", "Büyük Sürü");
  for (int day = 0; day < 250; ++day) {
    post_activity_expense(db(), book_, date_text(add_days(date_of("2025-01-01"), day).value()), 100, herd);
  }
  const ActivityDetail alone = value_or_throw(load_activity_detail(db(), book_.id, herd, {}), "detail");
  ASSERT_EQ(alone.entries.size(), 200u);
  EXPECT_EQ(alone.entries.front().date, date_of("2025-09-07"));
  EXPECT_EQ(alone.entries.back().date, date_of("2025-02-20"));

  // 150 on the field and 150 on its season, on alternating days.
  const std::int64_t field = create("FIELD", "Geniş Tarla");
  const std::int64_t season = create("SEASON", "Pamuk", field);
  for (int day = 0; day < 300; ++day) {
    post_activity_income(db(), book_, date_text(add_days(date_of("2024-01-01"), day).value()), 100,
                         day % 2 == 0 ? field : season);
  }
  const ActivityDetail merged = value_or_throw(load_activity_detail(db(), book_.id, field, {}), "detail");
  ASSERT_EQ(merged.entries.size(), 200u);
  EXPECT_EQ(merged.entries.front().date, date_of("2024-10-26"));
  EXPECT_EQ(merged.entries.back().date, date_of("2024-04-10"));
  EXPECT_EQ(merged.activity.entry_count, 300);
}

// --- figures and views -----------------------------------------------------------

TEST_F(ActivitiesTest, FieldViewRollsUpItsSeasonsWhileEachSeasonShowsItsOwn) {
  ActivityInput field_in = input("FIELD", "Tarla A");
  field_in.measure = "25";
  const std::int64_t field = create(field_in);
  const std::int64_t wheat = create("SEASON", "Buğday", field);
  const std::int64_t barley = create("SEASON", "Arpa", field);
  const std::int64_t customer = party();
  post_activity_expense(db(), book_, "2026-03-01", 100'000, field);
  post_activity_expense(db(), book_, "2026-03-02", 150'000, wheat);
  post_activity_expense(db(), book_, "2026-03-03", 250'000, barley);
  post_activity_income(db(), book_, "2026-07-01", 90'000, wheat);
  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  post_credit_debt(db(), book_, receivables, true, customer, "2026-07-02", 30'000, barley);

  const ActivityView of_field = view_of(field);
  EXPECT_EQ(of_field.expense, 500'000);
  EXPECT_EQ(of_field.income, 120'000);
  EXPECT_EQ(of_field.net, -380'000);
  EXPECT_EQ(of_field.receivable, 30'000);
  EXPECT_EQ(of_field.entry_count, 5);
  EXPECT_EQ(of_field.cost_per_measure, 20'000) << "500.000 over 25 decares";
  EXPECT_EQ(of_field.output_per_measure_text, std::nullopt);

  const ActivityView of_wheat = view_of(wheat);
  EXPECT_EQ(of_wheat.expense, 150'000);
  EXPECT_EQ(of_wheat.income, 90'000);
  EXPECT_EQ(of_wheat.receivable, 0);
  EXPECT_EQ(of_wheat.entry_count, 2);
  EXPECT_EQ(of_wheat.cost_per_measure, std::nullopt);
  EXPECT_EQ(of_wheat.parent_name, "Tarla A");
}

TEST_F(ActivitiesTest, PerMeasureAndPerOutputFigures) {
  struct Case {
    std::string measure;
    std::string output;
    Amount expense;
    std::optional<std::string> output_per_measure;
    std::optional<Amount> cost_per_output;
  };
  const std::vector<Case> cases = {
      {"10", "45.000", 90'000, "4.500", 2},
      {"10", "3", 10, "0,3", 3},  // 10 over 3 kg is 3,33: the nearest unit
      {"4", "3", 5, "0,75", 2},   // 1,67 rounds to 2
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ActivityInput in = input("SEASON", "Sezon " + std::to_string(n++));
    in.measure = c.measure;
    const std::int64_t id = create(in);
    value_or_throw(record_activity_output(db(), book_.id, id,
                                          OutputInput{.date = date_of("2026-08-01"), .quantity = c.output}, clock_),
                   "record");
    post_activity_expense(db(), book_, "2026-08-02", c.expense, id);
    const ActivityView view = view_of(id);
    EXPECT_EQ(view.output_per_measure_text, c.output_per_measure);
    EXPECT_EQ(view.cost_per_output, c.cost_per_output);

    // A period without outputs has none of the output figures.
    const ActivityView before = view_of(id, ActivityPeriod{.to = date_of("2026-07-31")});
    EXPECT_EQ(before.output_text, std::nullopt);
    EXPECT_EQ(before.cost_per_output, std::nullopt);
    EXPECT_EQ(before.output_per_measure_text, std::nullopt);
  }
}

TEST_F(ActivitiesTest, AgreedAmountAndWhatIsNotBilledYet) {
  struct Case {
    std::optional<std::string> agreed;
    Amount income;
    std::optional<Amount> unbilled;
  };
  const std::vector<Case> cases = {
      {"10.000", 400'000, 600'000},
      {"10.000", 1'200'000, 0},
      {std::nullopt, 400'000, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    ActivityInput in = input("JOB", "İş " + std::to_string(n++));
    in.agreed = c.agreed;
    const std::int64_t id = create(in);
    post_activity_income(db(), book_, "2026-02-01", c.income, id);
    const ActivityView view = view_of(id);
    EXPECT_EQ(view.agreed, c.agreed ? std::optional<Amount>(1'000'000) : std::nullopt);
    EXPECT_EQ(view.unbilled, c.unbilled);
  }
}

TEST_F(ActivitiesTest, OpenDebtsCountInEveryPeriodUntilSettled) {
  const std::int64_t job = create("JOB", "Çatı Tamiri");
  const std::int64_t untagged = create("JOB", "Etiketsiz");
  const std::int64_t customer = party();
  const std::int64_t supplier = party("Tedarikçi");
  const AccountRef receivables = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
  const AccountRef payables = testing::insert_test_account(db(), book_.id, AccountSubtype::Payable, "Borçlar");
  const std::int64_t sale = post_credit_debt(db(), book_, receivables, true, customer, "2026-03-01", 100'000, job);
  settle_debt(db(), book_, receivables, true, customer, sale, "2026-03-10", 40'000);
  post_credit_debt(db(), book_, payables, false, supplier, "2026-03-02", 25'000, job);
  const std::int64_t paid = post_credit_debt(db(), book_, payables, false, supplier, "2026-03-03", 5'000, job);
  settle_debt(db(), book_, payables, false, supplier, paid, "2026-03-04", 5'000);
  post_credit_debt(db(), book_, receivables, true, customer, "2026-03-05", 70'000, std::nullopt);

  for (const ActivityPeriod& period :
       {ActivityPeriod{}, ActivityPeriod{.from = date_of("2025-01-01"), .to = date_of("2025-12-31")}}) {
    const ActivityView view = view_of(job, period);
    EXPECT_EQ(view.receivable, 60'000);
    EXPECT_EQ(view.payable, 25'000);
    EXPECT_EQ(view_of(untagged, period).receivable, 0);
  }
  EXPECT_EQ(view_of(job, ActivityPeriod{.to = date_of("2025-12-31")}).income, 0);

  // Written off in full it is no longer open.
  testing::post_test_entry(
      db(), book_.id,
      testing::draft_of(EntryKind::WriteOff, "2026-04-01",
                        {testing::plain_line(
                             testing::insert_test_account(db(), book_.id, AccountSubtype::BadDebt, "Şüpheli"), 60'000),
                         testing::tagged_line(receivables, -60'000, std::nullopt, customer)},
                        sale));
  EXPECT_EQ(view_of(job).receivable, 0);
}

// --- lists and options -------------------------------------------------------------

TEST_F(ActivitiesTest, FamilyListCountsEachActivityOnceAndSumsSeasons) {
  const std::int64_t field_a = create("FIELD", "Tarla A");
  const std::int64_t field_b = create("FIELD", "Tarla B");
  const auto season = [&](std::string name, std::optional<std::int64_t> parent, std::optional<std::string> text) {
    ActivityInput in = input("SEASON", std::move(name));
    in.parent_id = parent;
    in.season = std::move(text);
    return create(in);
  };
  const std::int64_t wheat = season("Buğday", field_a, "2026");
  const std::int64_t corn = season("Mısır", field_b, "2026");
  const std::int64_t summer = season("Ayçiçeği", field_b, "2026 yaz");
  const std::int64_t old = season("Arpa", std::nullopt, "2025");
  const std::int64_t plain = season("Yonca", std::nullopt, std::nullopt);
  ActivityInput herd_in = input("HERD", "Sürü");
  herd_in.season = "2026";
  const std::int64_t herd = create(herd_in);
  const std::int64_t job = create("JOB", "İş");

  post_activity_income(db(), book_, "2026-06-01", 100'000, wheat);
  post_activity_expense(db(), book_, "2026-06-02", 40'000, wheat);
  post_activity_income(db(), book_, "2026-06-03", 50'000, corn);
  post_activity_income(db(), book_, "2026-06-04", 7'000, summer);
  post_activity_income(db(), book_, "2025-06-04", 3'000, old);
  post_activity_expense(db(), book_, "2026-06-05", 1'000, plain);
  post_activity_expense(db(), book_, "2026-06-06", 20'000, field_a);
  post_activity_income(db(), book_, "2026-06-07", 999, herd);
  post_activity_income(db(), book_, "2026-06-08", 888, job);

  const ActivityList farm = value_or_throw(load_activity_list(db(), book_.id, "FARM", {}), "list");
  EXPECT_EQ(farm.currency, "TRY");
  ASSERT_EQ(farm.activities.size(), 7u);
  EXPECT_EQ(farm.activities[0].id, field_a);
  EXPECT_EQ(farm.activities[0].income, 100'000) << "the field's view holds its season";
  EXPECT_EQ(farm.activities[0].expense, 60'000);
  EXPECT_EQ(farm.income, 160'000) << "each activity's own income counted once";
  EXPECT_EQ(farm.expense, 61'000);
  EXPECT_EQ(farm.net, 99'000);
  ASSERT_EQ(farm.seasons.size(), 3u);
  EXPECT_EQ(farm.seasons[0], (SeasonTotal{"2026 yaz", 7'000, 0, 7'000}));
  EXPECT_EQ(farm.seasons[1], (SeasonTotal{"2026", 150'000, 40'000, 110'000}));
  EXPECT_EQ(farm.seasons[2], (SeasonTotal{"2025", 3'000, 0, 3'000}));

  const ActivityList this_year =
      value_or_throw(load_activity_list(db(), book_.id, "FARM", ActivityPeriod{.from = date_of("2026-01-01")}), "list");
  EXPECT_EQ(this_year.income, 157'000);
  EXPECT_EQ(this_year.seasons[2], (SeasonTotal{"2025", 0, 0, 0}));

  const ActivityList livestock = value_or_throw(load_activity_list(db(), book_.id, "LIVESTOCK", {}), "list");
  ASSERT_EQ(livestock.activities.size(), 1u);
  EXPECT_TRUE(livestock.seasons.empty()) << "a herd's season text makes no season row";
  const ActivityList general = value_or_throw(load_activity_list(db(), book_.id, "GENERAL", {}), "list");
  ASSERT_EQ(general.activities.size(), 1u);
  EXPECT_EQ(general.activities[0].id, job);
  for (const std::string family : {"farm", "", "HEPSİ"}) {
    EXPECT_EQ(value_or_throw(load_activity_list(db(), book_.id, family, {}), "list").activities.size(), 9u) << family;
  }
  EXPECT_EQ(code_of(load_activity_list(db(), book_.id, "FARM",
                                       ActivityPeriod{.from = date_of("2026-02-01"), .to = date_of("2026-01-31")})),
            "invalid_date_range");
}

TEST_F(ActivitiesTest, ArchivedActivitiesComeLastAndEmptyBooksListNothing) {
  const ActivityList empty = value_or_throw(load_activity_list(db(), book_.id, "FARM", {}), "list");
  EXPECT_TRUE(empty.activities.empty());
  EXPECT_TRUE(empty.seasons.empty());
  EXPECT_EQ(empty.income, 0);
  EXPECT_EQ(empty.net, 0);

  const std::int64_t old = create("HERD", "Eski Sürü");
  const std::int64_t young = create("HERD", "Genç Sürü");
  const std::int64_t third = create("HERD", "Üçüncü");
  archive(old);
  const ActivityList list = value_or_throw(load_activity_list(db(), book_.id, "LIVESTOCK", {}), "list");
  ASSERT_EQ(list.activities.size(), 3u);
  EXPECT_EQ(list.activities[0].id, young);
  EXPECT_EQ(list.activities[1].id, third);
  EXPECT_EQ(list.activities[2].id, old);
  EXPECT_TRUE(list.activities[2].archived);
}

TEST_F(ActivitiesTest, OptionsLabelSeasonAndParentAndSkipArchived) {
  EXPECT_TRUE(value_or_throw(load_activity_options(db(), book_.id, std::nullopt), "options").empty());
  const std::int64_t field = create("FIELD", "Tarla A");
  ActivityInput wheat_in = input("SEASON", "Buğday");
  wheat_in.parent_id = field;
  wheat_in.season = "2026";
  const std::int64_t wheat = create(wheat_in);
  const std::int64_t job = create("JOB", "Boya");
  archive(field);

  const std::vector<ActivityOption> options = value_or_throw(load_activity_options(db(), book_.id, std::nullopt), "o");
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0], (ActivityOption{wheat, "SEASON", "Buğday 2026 · Tarla A"}));
  EXPECT_EQ(options[1], (ActivityOption{job, "JOB", "Boya"}));

  const std::vector<ActivityOption> kept = value_or_throw(load_activity_options(db(), book_.id, field), "o");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], (ActivityOption{field, "FIELD", "Tarla A"}));
}

}  // namespace
}  // namespace ov
