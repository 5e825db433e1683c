// The categories report: the period's expense by top-level category and, under
// a category that has them, by sub-category, each with its share.
#include <string>
#include <vector>

#include "core/money.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

bool has_subcategories(const std::vector<CategoryTotal>& rows, const std::string& group) {
  for (const CategoryTotal& row : rows) {
    if (row.parent_name && *row.parent_name == group) return true;
  }
  return false;
}

ReportRow category_row(ReportCell first, ReportCell second, Amount amount, Amount total) {
  return {std::move(first), std::move(second), ReportCell::money(amount), share_cell(amount, total)};
}

}  // namespace

Result<ReportView> build_categories_report(const ReportContext& ctx) {
  const std::vector<CategoryTotal> rows =
      OV_TRY(category_sums(ctx.connection, ctx.book.id, false, ctx.request.from, ctx.request.to));

  Amount total = 0;
  for (const CategoryTotal& row : rows) total = OV_TRY(checked_add(total, row.amount));
  const std::vector<CategoryGroup> groups = OV_TRY(group_category_totals(rows));

  ReportTable table;
  table.title = "Kategori ve alt kategoriler";
  table.columns = {{"Kategori", ColumnKind::Text},
                   {"Alt kategori", ColumnKind::Text},
                   {"Tutar", ColumnKind::Money},
                   {"Pay", ColumnKind::Percent}};
  for (const CategoryGroup& group : groups) {
    table.rows.push_back(category_row(ReportCell::make_text(group.name), ReportCell::empty(), group.amount, total));
    if (!has_subcategories(rows, group.name)) continue;
    // Money booked on the top-level category itself, beside its children.
    for (const CategoryTotal& row : rows) {
      if (!row.parent_name && row.name == group.name) {
        table.rows.push_back(
            category_row(ReportCell::empty(), ReportCell::make_text("(alt kategorisiz)"), row.amount, total));
      }
    }
    for (const CategoryTotal& row : rows) {
      if (row.parent_name && *row.parent_name == group.name) {
        table.rows.push_back(category_row(ReportCell::empty(), ReportCell::make_text(row.name), row.amount, total));
      }
    }
  }
  table.total =
      ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(), ReportCell::money(total), ReportCell::empty()};
  table.row_count = table.rows.size();
  table.note = "Üst kategorinin tutarı alt kategorilerini de içerir.";

  ReportView view = new_report_view(ctx.book, ctx.request, "Kategori bazlı harcamalar", report_period_text(ctx.request));
  view.stats = {money_stat("Toplam gider", total, Tone::Expense),
                ReportStat{"Kategori sayısı", count_cell(static_cast<std::int64_t>(groups.size())), std::nullopt,
                           std::nullopt}};
  if (auto chart = category_share_chart("Giderlerin kategorilere dağılımı", Tone::Expense, groups)) {
    view.charts.push_back(std::move(*chart));
  }
  view.tables.push_back(std::move(table));
  view.notes.emplace_back(kAccrualNote);
  return view;
}

}  // namespace ov
