// The calendar's loan items: every instalment of an open loan that still has
// something to pay, from the loan's schedule as of today.
#include "services/credit/loans.h"
#include "services/planning/calendar_sources.h"
#include "storage/repo/books.h"
#include "storage/repo/debts_loans.h"

namespace ov::calendar_detail {

Result<std::vector<CalendarItem>> loan_items(Connection& connection, const Book& book, Date today) {
  std::vector<CalendarItem> items;
  for (const Loan& loan : OV_TRY(query_loans(connection, book.id))) {
    const LoanSchedule schedule = OV_TRY(build_loan_schedule(connection, book, loan.id, today));
    if (schedule.summary.closed) continue;
    for (const LoanScheduleRow& row : schedule.rows) {
      if (row.remaining < 1) continue;
      CalendarItem item;
      item.kind = "LOAN";
      item.id = loan.id;
      item.part_id = row.id;
      item.title = loan.name;
      item.date = row.due_date;
      item.amount = row.remaining;
      items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace ov::calendar_detail
