// Writers of the planning records that several replies share: calendar items
// and budget lines.
#pragma once

#include "services/planning/budgets.h"
#include "services/planning/calendar.h"
#include "storage/json/writer.h"

namespace ov::records {

void write_calendar_item(json::Writer& w, const CalendarItem& item);
void write_budget_line(json::Writer& w, const BudgetLine& line);

}  // namespace ov::records
