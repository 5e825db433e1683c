// The home screen's dashboard and the all-books summary; `today` is always
// the client's date.
#include "shell/commands/registry_parts.h"

#include "services/planning/dashboard.h"
#include "shell/dispatch/frame.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/planning_replies.h"

namespace ov {
namespace {

using namespace records;

std::string write_dashboard(const Dashboard& d) {
  json::Writer w;
  w.begin_object()
      .key("currency").string(d.currency)
      .key("cashTotal").money(d.cash_total)
      .key("foreign").begin_array();
  for (const auto& f : d.foreign) w.begin_object().key("currency").string(f.currency).key("amount").money(f.amount).end_object();
  w.end_array()
      .key("monthIncome").money(d.month_income)
      .key("monthExpense").money(d.month_expense)
      .key("monthNet").money(d.month_net)
      .key("monthStart");
  write_date(w, d.month_start);
  w.key("monthEnd");
  write_date(w, d.month_end);
  w.key("hasCard").boolean(d.has_card).key("recent").begin_array();
  for (const auto& row : d.recent) write_transaction_row(w, row);
  w.end_array()
      .key("receivableTotal").money(d.receivable_total)
      .key("payableTotal").money(d.payable_total)
      .key("upcoming").begin_array();
  for (const auto& item : d.upcoming) write_calendar_item(w, item);
  w.end_array().key("budget");
  if (d.budget) {
    w.begin_object().key("general");
    if (d.budget->general)
      write_budget_line(w, *d.budget->general);
    else
      w.null();
    w.key("categoryCount").integer(d.budget->category_count)
        .key("overCount").integer(d.budget->over_count)
        .end_object();
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

void write_overview(json::Writer& w, const BookOverview& o) {
  w.begin_object()
      .key("id").integer(o.id)
      .key("name").string(o.name)
      .key("currency").string(o.currency)
      .key("cashTotal").money(o.cash_total)
      .key("monthIncome").money(o.month_income)
      .key("monthExpense").money(o.month_expense)
      .end_object();
}

void get_dashboard(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_dashboard(OV_TRY(build_dashboard(c, book_id, today)));
  });
}

void get_all_books(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    AllBooksSummary s = OV_TRY(build_all_books_summary(c, today));
    json::Writer w;
    w.begin_object().key("books").begin_array();
    for (const auto& b : s.books) write_overview(w, b);
    w.end_array().key("totals").begin_array();
    for (const auto& t : s.totals) write_overview(w, t);
    w.end_array().end_object();
    return w.take();
  });
}

}  // namespace

void register_dashboard_commands(CommandRegistry& r) {
  r.add("get_dashboard", &get_dashboard);
  r.add("get_all_books", &get_all_books);
}

}  // namespace ov
