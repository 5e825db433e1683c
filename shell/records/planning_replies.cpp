// Calendar item and budget line writers, keys in their fixed order.
#include "shell/records/planning_replies.h"

#include "shell/records/ledger_replies.h"

namespace ov::records {

void write_calendar_item(json::Writer& w, const CalendarItem& item) {
  w.begin_object()
      .key("kind").string(item.kind)
      .key("id").integer(item.id)
      .key("partId").optional_integer(item.part_id)
      .key("title").string(item.title)
      .key("date");
  write_date(w, item.date);
  w.key("amount").money(item.amount)
      .key("amountText").string(item.amount_text)
      .key("daysLeft").integer(item.days_left)
      .key("overdue").boolean(item.overdue)
      .key("inflow").boolean(item.inflow)
      .key("autoPost").boolean(item.auto_post)
      .key("blocked").optional_string(item.blocked)
      .key("provisional").boolean(item.provisional)
      .end_object();
}

void write_budget_line(json::Writer& w, const BudgetLine& line) {
  w.begin_object()
      .key("categoryId").optional_integer(line.category_id)
      .key("name").string(line.name)
      .key("limit").money(line.limit)
      .key("spent").money(line.spent)
      .key("remaining").money(line.remaining)
      .key("over").money(line.over)
      .key("percent").integer(line.percent)
      .key("limitText").string(line.limit_text)
      .end_object();
}

}  // namespace ov::records
