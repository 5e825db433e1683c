// Activity commands: one family's activities with their figures, one
// activity's detail, the activities as choices, creating, editing and
// archiving them, and recording or removing their production outputs.
#include "shell/commands/registry_parts.h"

#include "core/clock.h"
#include "services/planning/activities.h"
#include "services/planning/activity_list.h"
#include "shell/dispatch/frame.h"
#include "shell/records/planning_records.h"
#include "storage/error.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/plan_volume.h"

namespace ov {
namespace {

using namespace records;

constexpr std::string_view kArchiveSql = "UPDATE activities SET archived_at = ?3 WHERE book_id = ?1 AND id = ?2";
constexpr std::string_view kDeleteOutputSql =
    "DELETE FROM activity_outputs WHERE book_id = ?1 AND activity_id = ?2 AND id = ?3";

std::string write_activity_list(const ActivityList& list) {
  json::Writer w;
  w.begin_object().key("currency").string(list.currency).key("activities").begin_array();
  for (const ActivityView& a : list.activities) write_activity_view(w, a);
  w.end_array().key("seasons").begin_array();
  for (const SeasonTotal& s : list.seasons)
    w.begin_object()
        .key("season").string(s.season)
        .key("income").money(s.income)
        .key("expense").money(s.expense)
        .key("net").money(s.net)
        .end_object();
  w.end_array()
      .key("income").money(list.income)
      .key("expense").money(list.expense)
      .key("net").money(list.net)
      .end_object();
  return w.take();
}

std::string write_activity_options(const std::vector<ActivityOption>& options) {
  json::Writer w;
  w.begin_array();
  for (const ActivityOption& o : options)
    w.begin_object().key("id").integer(o.id).key("kind").string(o.kind).key("label").string(o.label).end_object();
  w.end_array();
  return w.take();
}

Status set_archived(Connection& c, std::int64_t book_id, std::int64_t activity_id, bool archived) {
  std::optional<std::string> archived_at;
  if (archived) archived_at = OV_TRY(now_timestamp());
  Statement st = OV_TRY(c.prepare(kArchiveSql));
  st.bind_int64(1, book_id).bind_int64(2, activity_id).bind_optional_text(3, archived_at);
  OV_TRY(st.run());
  if (c.changes() == 0) return fail(AppError::business_rule("activity_not_found"));
  return {};
}

// The reply covers every date, whatever period the screen was showing.
Result<ActivityDetail> remove_output(Connection& c, std::int64_t book_id, std::int64_t activity_id,
                                     std::int64_t output_id) {
  OV_TRY(load_activity(c, book_id, activity_id, ActivityPeriod{}));
  OV_TRY(unit_of_work(c, [&]() -> Status {
    const LedgerVolume removed = OV_TRY(stored_output_volume(c, book_id, activity_id, output_id));
    Statement st = OV_TRY(c.prepare(kDeleteOutputSql));
    st.bind_int64(1, book_id).bind_int64(2, activity_id).bind_int64(3, output_id);
    OV_TRY(st.run());
    if (c.changes() == 0) return fail(AppError::business_rule("output_not_found"));
    return change_ledger_volume(c, {}, removed, TablesHold::After);
  }));
  return load_activity_detail(c, book_id, activity_id, ActivityPeriod{});
}

void list_activities(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(family, args->text("family"));
  OV_ARG(period, args->opt_record("period", read_activity_period));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_list(OV_TRY(load_activity_list(c, book_id, family, period.value_or(ActivityPeriod{}))));
  });
}

void get_activity(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(activity_id, args->i64("activityId"));
  OV_ARG(period, args->opt_record("period", read_activity_period));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_detail(
        OV_TRY(load_activity_detail(c, book_id, activity_id, period.value_or(ActivityPeriod{}))));
  });
}

void list_activity_options(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(keep, args->opt_i64("keep"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_options(OV_TRY(load_activity_options(c, book_id, keep)));
  });
}

void add_activity(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(input, args->record("input", read_activity_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_view(OV_TRY(create_activity(c, book_id, input)));
  });
}

void update_activity(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(activity_id, args->i64("activityId"));
  OV_ARG(input, args->record("input", read_activity_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_view(OV_TRY(edit_activity(c, book_id, activity_id, input)));
  });
}

void set_activity_archived(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(activity_id, args->i64("activityId"));
  OV_ARG(archived, args->boolean("archived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(set_archived(c, book_id, activity_id, archived));
    return std::string("null");
  });
}

void add_activity_output(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(activity_id, args->i64("activityId"));
  OV_ARG(input, args->record("input", read_output_input));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_detail(OV_TRY(record_activity_output(c, book_id, activity_id, input)));
  });
}

void remove_activity_output(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(activity_id, args->i64("activityId"));
  OV_ARG(output_id, args->i64("outputId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_activity_detail(OV_TRY(remove_output(c, book_id, activity_id, output_id)));
  });
}

}  // namespace

void register_activity_commands(CommandRegistry& r) {
  r.add("list_activities", &list_activities);
  r.add("get_activity", &get_activity);
  r.add("list_activity_options", &list_activity_options);
  r.add("add_activity", &add_activity);
  r.add("update_activity", &update_activity);
  r.add("set_activity_archived", &set_activity_archived);
  r.add("add_activity_output", &add_activity_output);
  r.add("remove_activity_output", &remove_activity_output);
}

}  // namespace ov
