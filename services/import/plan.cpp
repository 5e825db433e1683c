// Planning an import file: the sheet, the mapping, the choices, every row and
// the duplicates, in that order; the first error ends the plan.
#include "services/import/plan.h"

#include <algorithm>
#include <set>
#include <span>

#include "services/import/duplicates.h"
#include "services/import/posting_checks.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

std::optional<AmountMode> parse_amount_mode(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "signed") return AmountMode::Signed;
  if (*text == "income") return AmountMode::Income;
  if (*text == "expense") return AmountMode::Expense;
  return std::nullopt;
}

std::optional<DecimalMark> parse_decimal(const std::optional<std::string>& text) {
  if (text == ",") return DecimalMark::Comma;
  if (text == ".") return DecimalMark::Dot;
  return std::nullopt;
}

template <class T>
std::optional<T> only_one(const std::set<T>& seen) {
  if (seen.size() != 1) return std::nullopt;
  return *seen.begin();
}

const ImportCell* text_cell(const ImportColumnMap& columns, const ImportRowView& cells, ImportField field) {
  auto it = columns.find(field);
  if (it == columns.end() || it->second >= cells.size() || !cells[it->second].is_text()) return nullptr;
  return &cells[it->second];
}

// Every mapped cell missing, Empty or blank text.
bool is_empty_row(const ImportColumnMap& columns, const ImportRowView& cells) {
  for (const auto& [field, index] : columns) {
    if (index >= cells.size()) continue;
    const ImportCell& cell = cells[index];
    if (cell.is_number() || cell.is_date()) return false;
    if (cell.is_text() && !cell_text(cell).empty()) return false;
  }
  return true;
}

// A data row's cells as row planning reads them: laid out up to the last
// mapped column only, so that a row costs the cells it holds there and not
// the width of the sheet.
class MappedCells {
 public:
  explicit MappedCells(const ImportColumnMap& columns) {
    for (const auto& [field, index] : columns) limit_ = std::max(limit_, index + 1);
  }

  std::span<const ImportCell> operator()(const ImportRowView& row) {
    const std::size_t size = std::min(row.size(), limit_);
    if (const auto leading = row.leading(); leading && leading->size() >= size) return leading->first(size);
    for (const std::size_t at : placed_) laid_[at] = ImportCell::empty();
    placed_.clear();
    if (laid_.size() < size) laid_.resize(size);
    for (std::size_t i = 0; i < row.held() && row.held_column(i) < size; ++i) {
      laid_[row.held_column(i)] = row.held_cell(i);
      placed_.push_back(row.held_column(i));
    }
    return std::span<const ImportCell>(laid_).first(size);
  }

 private:
  std::size_t limit_ = 0;
  ImportRowCells laid_;
  std::vector<std::size_t> placed_;
};

}  // namespace

Result<ImportColumnMap> check_import_mapping(const ImportMappingList& mapping) {
  ImportColumnMap columns;
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    if (!mapping[i] || mapping[i]->empty()) continue;
    const std::optional<ImportField> field = parse_import_field(*mapping[i]);
    if (!field) return fail(AppError::validation("import_mapping_invalid"));
    if (!columns.emplace(*field, i).second) return fail(AppError::validation("import_field_mapped_twice"));
  }
  if (!columns.contains(ImportField::Date)) return fail(AppError::validation("import_date_column_required"));
  const bool amount = columns.contains(ImportField::Amount);
  const bool split = columns.contains(ImportField::Income) || columns.contains(ImportField::Expense);
  if (!amount && !split) return fail(AppError::validation("import_amount_column_required"));
  if (amount && split) return fail(AppError::validation("import_amount_columns_conflict"));
  return columns;
}

ImportChoices resolve_import_choices(const ImportSpec& spec, const ImportColumnMap& columns, const ImportRows& rows,
                                     std::size_t first_data_row) {
  std::set<DateOrder> orders;
  std::set<DecimalMark> marks;
  for (std::size_t r = first_data_row; r < rows.size(); ++r) {
    const ImportRowView cells = rows[r];
    if (const ImportCell* date = text_cell(columns, cells, ImportField::Date)) {
      if (auto order = date_order_hint(date->text())) orders.insert(*order);
    }
    for (ImportField field : {ImportField::Income, ImportField::Expense, ImportField::Amount}) {
      if (const ImportCell* amount = text_cell(columns, cells, field)) {
        if (auto mark = decimal_mark_hint(amount->text())) marks.insert(*mark);
      }
    }
  }
  ImportChoices choices;
  choices.date_order = spec.date_order ? parse_date_order(*spec.date_order) : std::nullopt;
  if (!choices.date_order) choices.date_order = only_one(orders);
  choices.decimal_mark = parse_decimal(spec.decimal);
  if (!choices.decimal_mark) choices.decimal_mark = only_one(marks);
  choices.amount_mode = parse_amount_mode(spec.amount_mode);
  choices.amount_mode_open =
      columns.contains(ImportField::Amount) && !columns.contains(ImportField::Kind) && !choices.amount_mode;
  return choices;
}

Result<ImportPlan> plan_import(Connection& connection, const Book& book, const ImportSpec& spec,
                               ImportFileSource& files) {
  const std::shared_ptr<const ImportFileRead> file = OV_TRY(files.read(spec.path, spec.sheet));
  return plan_import_sheet(connection, book, spec, file->info, file->sheet);
}

Result<ImportPlan> plan_import_sheet(Connection& connection, const Book& book, const ImportSpec& spec,
                                     ImportFileInfo file, const ImportSheet& sheet) {
  ImportPlan plan;
  plan.file = std::move(file);
  const std::size_t header =
      spec.header_row && *spec.header_row < sheet.rows.size() ? *spec.header_row : detect_header_row(sheet.rows);
  plan.headers = header_texts(sheet.rows, header);

  const ImportColumnMap columns = OV_TRY(check_import_mapping(spec.mapping));
  const ImportLookups lookups = OV_TRY(build_import_lookups(connection, book));
  const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, book.base_currency));

  const std::size_t first_data_row = std::min(header + 1, sheet.rows.size());
  const std::size_t data_rows = sheet.rows.size() - first_data_row;
  const ImportChoices choices = resolve_import_choices(spec, columns, sheet.rows, first_data_row);

  ImportRowContext context;
  if (spec.default_account_id) {
    const Account* account = lookups.account_by_id(*spec.default_account_id);
    if (!account) return fail(AppError::business_rule("account_not_found"));
    context.default_account = *account;
  }
  context.default_income_category =
      OV_TRY(resolve_default_category(connection, book.id, true, spec.default_income_category_id));
  context.default_expense_category =
      OV_TRY(resolve_default_category(connection, book.id, false, spec.default_expense_category_id));
  context.columns = columns;
  context.date_order = choices.date_order;
  context.decimal_mark = choices.decimal_mark;
  context.amount_mode = choices.amount_mode;
  context.amount_mode_open = choices.amount_mode_open;
  context.unknown_to_default = spec.unknown_accounts_to_default;
  context.create_missing = spec.create_missing;
  context.base_currency = book.base_currency;
  context.base_digits = base_digits;
  context.lock_date = book.lock_date;
  context.date1904 = sheet.date1904;

  ImportRunningLists lists;
  // Sized up front: each doubling would move every row planned so far again.
  std::vector<ImportRow> ready;
  ready.reserve(data_rows);
  plan.preview_rows.reserve(data_rows);
  MappedCells mapped(columns);
  for (std::size_t r = first_data_row; r < sheet.rows.size(); ++r) {
    const ImportRowView row = sheet.rows[r];
    if (is_empty_row(columns, row)) {
      ++plan.empty_rows;
      continue;
    }
    const std::uint64_t row_no = r + 1;  // 1-based
    PlannedRow planned = OV_TRY(plan_import_row(connection, context, lookups, row_no, mapped(row), lists));
    plan.preview_rows.push_back(std::move(planned.preview));
    if (planned.row) ready.push_back(std::move(*planned.row));
  }

  DuplicateOutcome kept = OV_TRY(mark_import_duplicates(connection, book.id, std::move(ready), plan.preview_rows,
                                                        std::move(lists.new_categories),
                                                        std::move(lists.new_parties), spec.include_duplicates,
                                                        spec.include_all_duplicates));
  OV_TRY(check_row_postings(connection, book, kept.rows, plan.preview_rows));
  plan.rows = std::move(kept.rows);
  plan.new_categories = retain_used_new_categories(std::move(kept.new_categories), plan.rows);
  plan.new_parties = retain_used_new_parties(std::move(kept.new_parties), plan.rows);
  plan.unknown_accounts = std::move(lists.unknown_accounts);
  plan.date_order = choices.date_order;
  plan.decimal_mark = choices.decimal_mark;
  plan.needs_date_order = lists.needs_date_order && !choices.date_order;
  plan.needs_decimal = lists.needs_decimal && !choices.decimal_mark;
  plan.needs_amount_mode = choices.amount_mode_open;
  return plan;
}

}  // namespace ov
