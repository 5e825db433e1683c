// The debts report: open receivables and payables with people and companies
// as of the request's day, with every open item and its due date.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/money.h"
#include "services/credit/debts.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"

namespace ov {
namespace {

using DebtItems = std::vector<std::reference_wrapper<const DebtView>>;

ReportCell debt_status_cell(const DebtView& item) {
  if (item.overdue) return ReportCell::make_text("Gecikti");
  if (!item.due_date) return ReportCell::make_text("Vadesi yazılmadı");
  return ReportCell::empty();
}

// Dated items first by due date then date; undated ones after them by date.
bool earlier_due(const DebtView& a, const DebtView& b) {
  if (a.due_date.has_value() != b.due_date.has_value()) return a.due_date.has_value();
  if (a.due_date && *a.due_date != *b.due_date) return *a.due_date < *b.due_date;
  return a.date < b.date;
}

Result<ReportTable> open_item_table(std::string title, DebtItems items) {
  std::ranges::stable_sort(items, [](const DebtView& a, const DebtView& b) { return earlier_due(a, b); });
  ReportTable table;
  table.title = std::move(title);
  table.columns = {{"Kişi", ColumnKind::Text},  {"Açıklama", ColumnKind::Text}, {"Tarih", ColumnKind::Date},
                   {"Vade", ColumnKind::Date},  {"Tutar", ColumnKind::Money},   {"Ödenen", ColumnKind::Money},
                   {"Kalan", ColumnKind::Money}, {"Durum", ColumnKind::Text}};
  Amount amount = 0;
  Amount paid = 0;
  Amount remaining = 0;
  for (const DebtView& item : items) {
    amount = OV_TRY(checked_add(amount, item.amount));
    paid = OV_TRY(checked_add(paid, item.paid));
    remaining = OV_TRY(checked_add(remaining, item.remaining));
    table.rows.push_back({ReportCell::make_text(item.party_name), text_cell_or_empty(item.description),
                          ReportCell::make_date(item.date),
                          item.due_date ? ReportCell::make_date(*item.due_date) : ReportCell::empty(),
                          ReportCell::money(item.amount), ReportCell::money(item.paid),
                          ReportCell::money(item.remaining), debt_status_cell(item)});
  }
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(),        ReportCell::empty(),
                          ReportCell::empty(),            ReportCell::money(amount),   ReportCell::money(paid),
                          ReportCell::money(remaining),   ReportCell::empty()};
  table.row_count = items.size();
  return table;
}

}  // namespace

Result<ReportView> build_debts_report(const ReportContext& ctx) {
  const DebtList list = OV_TRY(load_debt_list(ctx.connection, ctx.book.id, ctx.request.today));
  DebtItems receivables;
  DebtItems payables;
  for (const DebtView& item : list.debts) {
    if (item.done) continue;
    (item.receivable ? receivables : payables).push_back(std::cref(item));
  }
  ReportTable receivable_table = OV_TRY(open_item_table("Açık alacaklar", std::move(receivables)));
  ReportTable payable_table = OV_TRY(open_item_table("Açık borçlar", std::move(payables)));
  const Amount net = OV_TRY(checked_sub(list.receivable_remaining, list.payable_remaining));

  ReportView view =
      new_report_view(ctx.book, ctx.request, "Borç ve alacaklar", report_as_of_text(ctx.request.today));
  view.stats = {money_stat("Tahsil edilecek alacak", list.receivable_remaining, Tone::Income),
                money_stat("Ödenecek borç", list.payable_remaining, Tone::Expense),
                money_stat("Net (alacak − borç)", net)};
  view.tables.push_back(std::move(receivable_table));
  view.tables.push_back(std::move(payable_table));
  view.notes.emplace_back(
      "Yalnız kişilerle olan açık alacak ve borçları gösterir. Krediler ve kredi kartı borcu kendi raporlarındadır.");
  return view;
}

}  // namespace ov
