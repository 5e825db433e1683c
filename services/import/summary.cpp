// The import preview built from a fresh plan.
#include "services/import/summary.h"

#include "core/money.h"
#include "services/import/plan_digest.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

constexpr std::string_view kLabelSeparator = " \u203A ";

}  // namespace

Result<ImportTotals> import_totals(const std::vector<ImportRow>& rows) {
  ImportTotals totals;
  for (const ImportRow& r : rows)
    if (r.income) totals.income = OV_TRY(checked_add(totals.income, r.base_amount));
  for (const ImportRow& r : rows)
    if (!r.income) totals.expense = OV_TRY(checked_add(totals.expense, r.base_amount));
  return totals;
}

std::string new_category_label(const NewCategory& category) {
  std::string label = category.income ? "Gelir" : "Gider";
  label += kLabelSeparator;
  label += category.name;
  if (category.subcategory) {
    label += kLabelSeparator;
    label += *category.subcategory;
  }
  return label;
}

Result<ImportPreview> build_import_preview(Connection& connection, std::int64_t book_id, const ImportSpec& spec,
                                           ImportFileSource& files) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const ImportPlan plan = OV_TRY(plan_import(connection, book, spec, files));

  ImportPreview preview;
  preview.currency = book.base_currency;
  for (ImportRowStatus status : {ImportRowStatus::Error, ImportRowStatus::Duplicate, ImportRowStatus::Ready}) {
    std::size_t taken = 0;
    for (const ImportPreviewRow& row : plan.preview_rows) {
      if (taken == kPreviewRowsPerStatus) break;
      if (row.status != status) continue;
      preview.rows.push_back(row);
      ++taken;
    }
  }
  if (plan.date_order) preview.date_order = *plan.date_order == DateOrder::DMY ? "DMY" : "MDY";
  if (plan.decimal_mark) preview.decimal = *plan.decimal_mark == DecimalMark::Comma ? "," : ".";
  for (const ImportPreviewRow& row : plan.preview_rows) {
    switch (row.status) {
      case ImportRowStatus::Ready: ++preview.ready_rows; break;
      case ImportRowStatus::Error: ++preview.error_rows; break;
      case ImportRowStatus::Duplicate: ++preview.duplicate_rows; break;
    }
  }
  preview.total_rows = plan.preview_rows.size();
  preview.empty_rows = plan.empty_rows;
  preview.import_rows = plan.rows.size();
  const ImportTotals totals = OV_TRY(import_totals(plan.rows));
  preview.income_total = totals.income;
  preview.expense_total = totals.expense;
  for (const NewCategory& c : plan.new_categories) preview.new_categories.push_back(new_category_label(c));
  preview.new_parties = plan.new_parties;
  preview.unknown_accounts = plan.unknown_accounts;
  preview.needs = ImportNeeds{plan.needs_date_order, plan.needs_decimal, plan.needs_amount_mode};
  preview.can_import =
      preview.import_rows > 0 && !plan.needs_date_order && !plan.needs_decimal && !plan.needs_amount_mode;
  preview.plan_digest = import_plan_digest(plan);
  return preview;
}

}  // namespace ov
