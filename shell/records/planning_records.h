// Readers and writers of the recurring-item, budget, goal, calendar, activity
// and report commands' records: input records read by key or by position,
// replies written into compact JSON with their keys in fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "services/planning/activities.h"
#include "services/planning/activity_views.h"
#include "services/planning/budgets.h"
#include "services/planning/calendar.h"
#include "services/planning/goals.h"
#include "services/planning/occurrences.h"
#include "services/planning/recurring_input.h"
#include "services/planning/recurring_views.h"
#include "services/reports/document.h"
#include "shell/records/fields.h"
#include "storage/json/writer.h"
#include "storage/repo/filters.h"

namespace ov::records {

using ReportRequest = ::ov::ReportRequest;

// The calendar window's items, the overdue ones whatever their date, and the
// window's totals.
struct CalendarView {
  std::string currency;
  Date from;
  Date to;
  std::vector<CalendarItem> items;
  std::vector<CalendarItem> overdue;
  Amount inflow_total = 0;
  Amount outflow_total = 0;

  bool operator==(const CalendarView&) const = default;
};

// --- readers ------------------------------------------------------------------

// kind, name, parentId, startDate, endDate, note, partyId, measure,
// ownership, season, output, outputUnit, outputDate, agreed.
Read<ActivityInput> read_activity_input(const json::Value& v, std::string_view path);
// date, quantity, note.
Read<OutputInput> read_output_input(const json::Value& v, std::string_view path);
// from, to; either may be null.
Read<ActivityPeriod> read_activity_period(const json::Value& v, std::string_view path);
// categoryId, amount, onlyThisMonth; onlyThisMonth may be left out but not null.
Read<BudgetInput> read_budget_input(const json::Value& v, std::string_view path);
// name, target, targetDate, accountId.
Read<GoalInput> read_goal_input(const json::Value& v, std::string_view path);
// income, name, amount, categoryId, accountId, unit, every, startDate,
// endDate, autoPost, note, partyId, activityId, vat.
Read<RecurringInput> read_recurring_input(const json::Value& v, std::string_view path);
// kind, from, to, accountId, partyId, today.
Read<ReportRequest> read_report_request(const json::Value& v, std::string_view path);

// --- writers ------------------------------------------------------------------

void write_activity_view(json::Writer& w, const ActivityView& a);
std::string write_activity_view(const ActivityView& a);
std::string write_activity_detail(const ActivityDetail& d);
std::string write_budget_view(const BudgetView& b);
std::string write_calendar_view(const CalendarView& c);
std::string write_calendar_items(const std::vector<CalendarItem>& items);
void write_goal_view(json::Writer& w, const GoalView& g);
std::string write_goal_view(const GoalView& g);
std::string write_goal_views(const std::vector<GoalView>& goals);
void write_occurrence_view(json::Writer& w, const OccurrenceView& o);
std::string write_occurrence_view(const OccurrenceView& o);
void write_recurring_view(json::Writer& w, const RecurringView& r);
std::string write_recurring_view(const RecurringView& r);
std::string write_recurring_views(const std::vector<RecurringView>& items);

}  // namespace ov::records
