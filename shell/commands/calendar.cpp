// The calendar and cash forecast commands: the dated plan items of a window
// with the overdue ones beside them, and today's ready money carried month
// by month through the items of the coming months.
#include "shell/commands/registry_parts.h"

#include <algorithm>

#include "core/money.h"
#include "services/planning/calendar.h"
#include "services/planning/forecast.h"
#include "shell/dispatch/frame.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/planning_records.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using namespace records;

// The longest window the calendar builds: 801 days, both ends included.
constexpr std::int64_t kMaxWindowDays = 800;

Result<CalendarView> build_calendar_view(Connection& c, std::int64_t book_id, Date from, Date to, Date today) {
  if (to < from || days_from_date(to) - days_from_date(from) > kMaxWindowDays)
    return fail(AppError::validation("invalid_date_range"));
  const Book book = OV_TRY(load_book(c, book_id));
  // A window in the past still builds up to today, so that every item
  // overdue today is found.
  const CalendarItemSet set = OV_TRY(build_calendar_items(c, book, today, std::max(to, today)));
  CalendarView view;
  view.currency = book.base_currency;
  view.from = from;
  view.to = to;
  view.overdue = collect_overdue_items(set.items);
  for (const CalendarItem& item : set.items) {
    if (item.date < from || to < item.date) continue;
    Amount& total = item.inflow ? view.inflow_total : view.outflow_total;
    total = OV_TRY(checked_add(total, item.amount));
    view.items.push_back(item);
  }
  return view;
}

std::string write_forecast(const Forecast& f, const ForecastPeriod& totals) {
  json::Writer w;
  w.begin_object().key("currency").string(f.currency).key("cashNow").money(f.cash_now).key("periods").begin_array();
  for (const ForecastPeriod& p : f.periods) {
    w.begin_object().key("start");
    write_date(w, p.start);
    w.key("end");
    write_date(w, p.end);
    w.key("income").money(p.income)
        .key("expense").money(p.expense)
        .key("collections").money(p.collections)
        .key("payments").money(p.payments)
        .key("closing").money(p.closing)
        .end_object();
  }
  w.end_array()
      .key("income").money(totals.income)
      .key("expense").money(totals.expense)
      .key("collections").money(totals.collections)
      .key("payments").money(totals.payments)
      .key("closing").money(totals.closing)
      .key("undatedReceivable").money(f.undated_receivable)
      .key("undatedPayable").money(f.undated_payable)
      .key("items").raw(write_calendar_items(f.items))
      .end_object();
  return w.take();
}

// The whole horizon's sums; the closing is the last period's.
Result<ForecastPeriod> forecast_totals(const Forecast& f) {
  ForecastPeriod t;
  t.closing = f.cash_now;
  for (const ForecastPeriod& p : f.periods) {
    t.income = OV_TRY(checked_add(t.income, p.income));
    t.expense = OV_TRY(checked_add(t.expense, p.expense));
    t.collections = OV_TRY(checked_add(t.collections, p.collections));
    t.payments = OV_TRY(checked_add(t.payments, p.payments));
    t.closing = p.closing;
  }
  return t;
}

void get_calendar(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(from, args->date("from"));
  OV_ARG(to, args->date("to"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_calendar_view(OV_TRY(build_calendar_view(c, book_id, from, to, today)));
  });
}

void get_forecast(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  OV_ARG(months, args->u32("months"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    // Any count past the limit is refused alike; narrowing it first keeps a
    // huge count from wrapping into a valid one.
    const auto wanted = static_cast<std::int32_t>(std::min<std::uint32_t>(months, kMaxForecastMonths + 1));
    const Forecast f = OV_TRY(build_forecast(c, book_id, today, wanted));
    return write_forecast(f, OV_TRY(forecast_totals(f)));
  });
}

}  // namespace

void register_calendar_commands(CommandRegistry& r) {
  r.add("get_calendar", &get_calendar);
  r.add("get_forecast", &get_forecast);
}

}  // namespace ov
