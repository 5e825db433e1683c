// The loans report: the book's loans on today with what is left to pay, and
// every instalment of a running loan not yet paid in full, oldest first.
#include <algorithm>
#include <string>
#include <vector>

#include "core/money.h"
#include "services/credit/loans.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"

namespace ov {
namespace {

std::string_view loan_state(const LoanSummary& loan) {
  if (loan.closed) return "Kapandı";
  if (loan.overdue) return "Gecikmiş taksit var";
  return "Sürüyor";
}

ReportTable loan_table(const std::vector<LoanSummary>& loans, Amount running_total) {
  ReportTable table;
  table.title = "Krediler";
  table.columns = {{"Kredi", ColumnKind::Text},          {"Kredi tutarı", ColumnKind::Money},
                   {"Kalan ödeme", ColumnKind::Money},    {"Ödenen taksit", ColumnKind::Text},
                   {"Sıradaki vade", ColumnKind::Date},   {"Sıradaki taksit", ColumnKind::Money},
                   {"Durum", ColumnKind::Text}};
  for (const LoanSummary& loan : loans) {
    table.rows.push_back(
        {ReportCell::make_text(loan.name), ReportCell::money(loan.amount), ReportCell::money(loan.remaining),
         ReportCell::make_text(std::to_string(loan.paid_count) + " / " + std::to_string(loan.term_count)),
         loan.next_due ? ReportCell::make_date(*loan.next_due) : ReportCell::empty(),
         loan.closed ? ReportCell::empty() : ReportCell::money(loan.next_amount),
         ReportCell::make_text(std::string(loan_state(loan)))});
  }
  table.total = ReportRow{ReportCell::make_text("Süren kredilerde kalan"), ReportCell::empty(),
                          ReportCell::money(running_total), ReportCell::empty(), ReportCell::empty(),
                          ReportCell::empty(), ReportCell::empty()};
  table.row_count = loans.size();
  return table;
}

struct UnpaidRow {
  Date due;
  Amount remaining = 0;
  ReportRow cells;
};

Result<std::vector<UnpaidRow>> unpaid_rows(const ReportContext& ctx, const std::vector<LoanSummary>& loans) {
  std::vector<UnpaidRow> rows;
  for (const LoanSummary& loan : loans) {
    if (loan.closed) continue;
    const LoanDetail detail = OV_TRY(load_loan_detail(ctx.connection, ctx.book.id, loan.id, ctx.request.today));
    for (const LoanScheduleRow& row : detail.installments) {
      if (row.remaining <= 0) continue;
      rows.push_back(UnpaidRow{
          row.due_date, row.remaining,
          ReportRow{ReportCell::make_text(loan.name), ReportCell::make_text(std::to_string(row.seq) + ". taksit"),
                    ReportCell::make_date(row.due_date), ReportCell::money(row.payment), ReportCell::money(row.paid),
                    ReportCell::money(row.remaining),
                    ReportCell::make_text(row.due_date < ctx.request.today ? "Gecikti" : "")}});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const UnpaidRow& a, const UnpaidRow& b) { return a.due < b.due; });
  return rows;
}

}  // namespace

Result<ReportView> build_loans_report(const ReportContext& ctx) {
  const std::vector<LoanSummary> loans = OV_TRY(load_loan_list(ctx.connection, ctx.book.id, ctx.request.today));
  std::int64_t running_count = 0;
  Amount running_total = 0;
  for (const LoanSummary& loan : loans) {
    if (loan.closed) continue;
    ++running_count;
    running_total = OV_TRY(checked_add(running_total, loan.remaining));
  }

  ReportView view = new_report_view(ctx.book, ctx.request, "Kredi ve taksitler", report_as_of_text(ctx.request.today));
  view.stats.push_back(ReportStat{"Süren kredi", count_cell(running_count), std::nullopt, std::nullopt});
  view.stats.push_back(money_stat("Kalan toplam ödeme", running_total, Tone::Expense));
  view.tables.push_back(loan_table(loans, running_total));

  std::vector<UnpaidRow> unpaid = OV_TRY(unpaid_rows(ctx, loans));
  Amount unpaid_total = 0;
  for (const UnpaidRow& row : unpaid) unpaid_total = OV_TRY(checked_add(unpaid_total, row.remaining));
  ReportTable table;
  table.title = "Ödenmemiş taksitler";
  table.columns = {{"Kredi", ColumnKind::Text},          {"Taksit", ColumnKind::Text},
                   {"Vade", ColumnKind::Date},           {"Taksit tutarı", ColumnKind::Money},
                   {"Ödenen", ColumnKind::Money},        {"Kalan", ColumnKind::Money},
                   {"Durum", ColumnKind::Text}};
  table.row_count = unpaid.size();
  const auto shown = static_cast<std::size_t>(report_rows_wanted(ctx, static_cast<std::int64_t>(unpaid.size())));
  for (std::size_t i = 0; i < shown; ++i) table.rows.push_back(std::move(unpaid[i].cells));
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(),        ReportCell::empty(),
                          ReportCell::empty(),             ReportCell::empty(),        ReportCell::money(unpaid_total),
                          ReportCell::empty()};
  view.tables.push_back(std::move(table));
  return view;
}

}  // namespace ov
