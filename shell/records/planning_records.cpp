// Input records and reply writers of the recurring-item, budget, goal,
// calendar, activity and report commands.
#include "shell/records/planning_records.h"

#include "core/entry_kind.h"
#include "shell/records/ledger_inputs.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/planning_replies.h"
#include "shell/records/record_support.h"

namespace ov::records {

// --- readers ------------------------------------------------------------------

Read<ActivityInput> read_activity_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v,
                      {"kind", "name", "parentId", "startDate", "endDate", "note", "partyId", "measure", "ownership",
                       "season", "output", "outputUnit", "outputDate", "agreed"},
                      path);
  if (!f) return std::unexpected(f.error());
  ActivityInput out;
  OV_RECORD_FIELD(out.kind, f->text("kind"));
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.parent_id, f->opt_i64("parentId"));
  OV_RECORD_FIELD(out.start_date, f->opt_date("startDate"));
  OV_RECORD_FIELD(out.end_date, f->opt_date("endDate"));
  OV_RECORD_FIELD(out.note, f->opt_text("note"));
  OV_RECORD_FIELD(out.party_id, f->opt_i64("partyId"));
  OV_RECORD_FIELD(out.measure, f->opt_text("measure"));
  OV_RECORD_FIELD(out.ownership, f->opt_text("ownership"));
  OV_RECORD_FIELD(out.season, f->opt_text("season"));
  OV_RECORD_FIELD(out.output, f->opt_text("output"));
  OV_RECORD_FIELD(out.output_unit, f->opt_text("outputUnit"));
  OV_RECORD_FIELD(out.output_date, f->opt_date("outputDate"));
  OV_RECORD_FIELD(out.agreed, f->opt_text("agreed"));
  return out;
}

Read<OutputInput> read_output_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"date", "quantity", "note"}, path);
  if (!f) return std::unexpected(f.error());
  OutputInput out;
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.quantity, f->text("quantity"));
  OV_RECORD_FIELD(out.note, f->opt_text("note"));
  return out;
}

Read<ActivityPeriod> read_activity_period(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"from", "to"}, path);
  if (!f) return std::unexpected(f.error());
  ActivityPeriod out;
  OV_RECORD_FIELD(out.from, f->opt_date("from"));
  OV_RECORD_FIELD(out.to, f->opt_date("to"));
  return out;
}

namespace {

// The value as given, null included, that Fields reads as absent; nullptr
// when the key is missing (or the array stops short of `index`).
const json::Value* given_value(const json::Value& v, std::size_t index, std::string_view key) {
  if (v.is_array()) return index < v.items().size() ? &v.items()[index] : nullptr;
  return v.find(key);
}

}  // namespace

Read<BudgetInput> read_budget_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"categoryId", "amount", "onlyThisMonth"}, path);
  if (!f) return std::unexpected(f.error());
  BudgetInput out;
  OV_RECORD_FIELD(out.category_id, f->opt_i64("categoryId"));
  OV_RECORD_FIELD(out.amount, f->opt_text("amount"));
  // Left out means false; an explicit null is refused rather than guessed.
  const json::Value* only = given_value(v, 2, "onlyThisMonth");
  if (only) {
    auto b = read_bool(only);
    if (!b) return std::unexpected(ReadError{f->path_of("onlyThisMonth"), b.error().reason});
    out.only_this_month = *b;
  }
  return out;
}

Read<GoalInput> read_goal_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"name", "target", "targetDate", "accountId"}, path);
  if (!f) return std::unexpected(f.error());
  GoalInput out;
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.target, f->text("target"));
  OV_RECORD_FIELD(out.target_date, f->opt_date("targetDate"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  return out;
}

Read<RecurringInput> read_recurring_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v,
                      {"income", "name", "amount", "categoryId", "accountId", "unit", "every", "startDate", "endDate",
                       "autoPost", "note", "partyId", "activityId", "vat"},
                      path);
  if (!f) return std::unexpected(f.error());
  RecurringInput out;
  OV_RECORD_FIELD(out.income, f->boolean("income"));
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.category_id, f->i64("categoryId"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.unit, f->text("unit"));
  OV_RECORD_FIELD(out.every, f->i64("every"));
  OV_RECORD_FIELD(out.start_date, f->date("startDate"));
  OV_RECORD_FIELD(out.end_date, f->opt_date("endDate"));
  OV_RECORD_FIELD(out.auto_post, f->boolean("autoPost"));
  OV_RECORD_FIELD(out.note, f->opt_text("note"));
  OV_RECORD_FIELD(out.party_id, f->opt_i64("partyId"));
  OV_RECORD_FIELD(out.activity_id, f->opt_i64("activityId"));
  OV_RECORD_FIELD(out.vat, f->opt_record("vat", read_vat_input));
  return out;
}

Read<ReportRequest> read_report_request(const json::Value& v, std::string_view path) {
  // Unlike most records, the request's array form must be whole.
  constexpr std::size_t kFields = 6;
  if (v.is_array() && v.items().size() != kFields)
    return std::unexpected(ReadError{std::string(path), "invalid length " + std::to_string(v.items().size()) +
                                                            ", expected struct ReportRequest with 6 elements"});
  if (!v.is_array() && !v.is_object())
    return std::unexpected(ReadError{std::string(path), "invalid type, expected struct ReportRequest"});
  auto f = Fields::of(v, {"kind", "from", "to", "accountId", "partyId", "today"}, path);
  if (!f) return std::unexpected(f.error());
  ReportRequest out;
  OV_RECORD_FIELD(out.kind, f->text("kind"));
  OV_RECORD_FIELD(out.from, f->opt_date("from"));
  OV_RECORD_FIELD(out.to, f->opt_date("to"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_RECORD_FIELD(out.party_id, f->opt_i64("partyId"));
  OV_RECORD_FIELD(out.today, f->date("today"));
  return out;
}

// --- writers ------------------------------------------------------------------

void write_activity_view(json::Writer& w, const ActivityView& a) {
  w.begin_object()
      .key("id").integer(a.id)
      .key("kind").string(a.kind)
      .key("name").string(a.name)
      .key("parentId").optional_integer(a.parent_id)
      .key("parentName").optional_string(a.parent_name)
      .key("startDate");
  write_optional_date(w, a.start_date);
  w.key("endDate");
  write_optional_date(w, a.end_date);
  w.key("note").optional_string(a.note)
      .key("partyId").optional_integer(a.party_id)
      .key("partyName").optional_string(a.party_name)
      .key("ownership").optional_string(a.ownership)
      .key("season").optional_string(a.season)
      .key("measureText").optional_string(a.measure_text)
      .key("outputText").optional_string(a.output_text)
      .key("outputUnit").optional_string(a.output_unit)
      .key("agreedText").optional_string(a.agreed_text)
      .key("archived").boolean(a.archived)
      .key("income").money(a.income)
      .key("expense").money(a.expense)
      .key("net").money(a.net)
      .key("receivable").money(a.receivable)
      .key("payable").money(a.payable)
      .key("entryCount").integer(a.entry_count)
      .key("costPerMeasure").optional_money(a.cost_per_measure)
      .key("outputPerMeasureText").optional_string(a.output_per_measure_text)
      .key("costPerOutput").optional_money(a.cost_per_output)
      .key("agreed").optional_money(a.agreed)
      .key("unbilled").optional_money(a.unbilled)
      .end_object();
}

std::string write_activity_view(const ActivityView& a) {
  json::Writer w;
  write_activity_view(w, a);
  return w.take();
}

namespace {

void write_activity_output(json::Writer& w, const ActivityOutputView& o) {
  w.begin_object().key("id").integer(o.id).key("date");
  write_date(w, o.date);
  w.key("quantityText").string(o.quantity_text).key("note").optional_string(o.note).end_object();
}

void write_activity_entry(json::Writer& w, const ActivityEntry& e) {
  w.begin_object().key("id").integer(e.id).key("date");
  write_date(w, e.date);
  w.key("kind").string(as_str(e.kind))
      .key("description").optional_string(e.description)
      .key("category").string(e.category)
      .key("income").boolean(e.income)
      .key("amount").money(e.amount)
      .key("via").optional_string(e.via)
      .end_object();
}

void write_calendar_item_list(json::Writer& w, const std::vector<CalendarItem>& items) {
  w.begin_array();
  for (const CalendarItem& item : items) write_calendar_item(w, item);
  w.end_array();
}

}  // namespace

std::string write_activity_detail(const ActivityDetail& d) {
  json::Writer w;
  w.begin_object().key("activity");
  write_activity_view(w, d.activity);
  w.key("children").begin_array();
  for (const ActivityView& child : d.children) write_activity_view(w, child);
  w.end_array().key("outputs").begin_array();
  for (const ActivityOutputView& o : d.outputs) write_activity_output(w, o);
  w.end_array().key("entries").begin_array();
  for (const ActivityEntry& e : d.entries) write_activity_entry(w, e);
  w.end_array().end_object();
  return w.take();
}

std::string write_budget_view(const BudgetView& b) {
  json::Writer w;
  w.begin_object().key("currency").string(b.currency).key("monthStart");
  write_date(w, b.month_start);
  w.key("monthEnd");
  write_date(w, b.month_end);
  w.key("totalSpent").money(b.total_spent).key("general");
  if (b.general)
    write_budget_line(w, *b.general);
  else
    w.null();
  w.key("categories").begin_array();
  for (const BudgetLine& line : b.categories) write_budget_line(w, line);
  w.end_array().end_object();
  return w.take();
}

std::string write_calendar_view(const CalendarView& c) {
  json::Writer w;
  w.begin_object().key("currency").string(c.currency).key("from");
  write_date(w, c.from);
  w.key("to");
  write_date(w, c.to);
  w.key("items");
  write_calendar_item_list(w, c.items);
  w.key("overdue");
  write_calendar_item_list(w, c.overdue);
  w.key("inflowTotal").money(c.inflow_total).key("outflowTotal").money(c.outflow_total).end_object();
  return w.take();
}

std::string write_calendar_items(const std::vector<CalendarItem>& items) {
  json::Writer w;
  write_calendar_item_list(w, items);
  return w.take();
}

void write_goal_view(json::Writer& w, const GoalView& g) {
  w.begin_object()
      .key("id").integer(g.id)
      .key("name").string(g.name)
      .key("target").money(g.target)
      .key("targetText").string(g.target_text)
      .key("targetDate");
  write_optional_date(w, g.target_date);
  w.key("accountId").integer(g.account_id)
      .key("account").string(g.account)
      .key("saved").money(g.saved)
      .key("remaining").money(g.remaining)
      .key("percent").integer(g.percent)
      .key("reached").boolean(g.reached)
      .key("daysLeft").optional_integer(g.days_left)
      .end_object();
}

std::string write_goal_view(const GoalView& g) {
  json::Writer w;
  write_goal_view(w, g);
  return w.take();
}

std::string write_goal_views(const std::vector<GoalView>& goals) {
  return write_array(goals, [](json::Writer& w, const GoalView& g) { write_goal_view(w, g); });
}

void write_occurrence_view(json::Writer& w, const OccurrenceView& o) {
  w.begin_object().key("recurringId").integer(o.recurring_id).key("dueDate");
  write_date(w, o.due_date);
  w.key("name").string(o.name)
      .key("income").boolean(o.income)
      .key("amount").money(o.amount)
      .key("amountText").string(o.amount_text)
      .key("accountId").integer(o.account_id)
      .key("customAmount").boolean(o.custom_amount)
      .key("state").string(as_str(o.state))
      .key("entryId").optional_integer(o.entry_id)
      .key("entryDate");
  write_optional_date(w, o.entry_date);
  w.key("daysLeft").integer(o.days_left)
      .key("autoPost").boolean(o.auto_post)
      .key("blocked").optional_string(o.blocked)
      .end_object();
}

std::string write_occurrence_view(const OccurrenceView& o) {
  json::Writer w;
  write_occurrence_view(w, o);
  return w.take();
}

void write_recurring_view(json::Writer& w, const RecurringView& r) {
  w.begin_object()
      .key("id").integer(r.id)
      .key("income").boolean(r.income)
      .key("name").string(r.name)
      .key("amount").money(r.amount)
      .key("amountText").string(r.amount_text)
      .key("categoryId").integer(r.category_id)
      .key("category").string(r.category)
      .key("accountId").integer(r.account_id)
      .key("account").string(r.account)
      .key("unit").string(r.unit)
      .key("every").integer(r.every)
      .key("endDate");
  write_optional_date(w, r.end_date);
  w.key("autoPost").boolean(r.auto_post)
      .key("note").optional_string(r.note)
      .key("partyId").optional_integer(r.party_id)
      .key("vatRatePercent").optional_string(r.vat_rate_percent)
      .key("vatIncluded").boolean(r.vat_included)
      .key("vatDeductible").boolean(r.vat_deductible)
      .key("activityId").optional_integer(r.activity_id)
      .key("status").string(r.status)
      .key("nextDate");
  write_optional_date(w, r.next_date);
  w.key("nextAmount").money(r.next_amount)
      .key("dueCount").integer(r.due_count)
      .key("overdue").boolean(r.overdue)
      .key("blocked").optional_string(r.blocked)
      .end_object();
}

std::string write_recurring_view(const RecurringView& r) {
  json::Writer w;
  write_recurring_view(w, r);
  return w.take();
}

std::string write_recurring_views(const std::vector<RecurringView>& items) {
  return write_array(items, [](json::Writer& w, const RecurringView& r) { write_recurring_view(w, r); });
}

}  // namespace ov::records
