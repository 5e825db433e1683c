// The import plan: what every data row of the chosen sheet would become under
// the user's choices, which rows would be posted, what would be created, and
// which choices are still open. Planning reads and never writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "services/import/cells.h"
#include "services/import/columns.h"
#include "services/import/read.h"
#include "services/import/row_plan.h"
#include "storage/repo/books.h"

namespace ov {

class Connection;

// The user's choices on the import screen; texts are taken as given and
// judged by the plan.
struct ImportSpec {
  std::string path;
  std::optional<std::string> sheet;
  std::optional<std::uint64_t> header_row;
  ImportMappingList mapping;  // one field name per column, column A first
  std::optional<std::string> amount_mode;
  std::optional<std::string> date_order;
  std::optional<std::string> decimal;
  std::optional<std::int64_t> default_account_id;
  std::optional<std::int64_t> default_income_category_id;
  std::optional<std::int64_t> default_expense_category_id;
  bool unknown_accounts_to_default = false;
  bool create_missing = false;
  std::vector<std::uint64_t> include_duplicates;  // preview row numbers
  bool include_all_duplicates = false;

  bool operator==(const ImportSpec&) const = default;
};

struct ImportPlan {
  ImportFileInfo file;
  std::vector<std::string> headers;
  std::vector<ImportPreviewRow> preview_rows;
  std::vector<ImportRow> rows;
  std::vector<NewCategory> new_categories;
  std::vector<std::string> new_parties;
  std::vector<std::string> unknown_accounts;
  std::uint64_t empty_rows = 0;
  std::optional<DateOrder> date_order;
  std::optional<DecimalMark> decimal_mark;
  bool needs_date_order = false;
  bool needs_decimal = false;
  bool needs_amount_mode = false;
};

// The mapping as a field-to-column map: import_mapping_invalid,
// import_field_mapped_twice, import_date_column_required,
// import_amount_column_required, import_amount_columns_conflict.
Result<ImportColumnMap> check_import_mapping(const ImportMappingList& mapping);

struct ImportChoices {
  std::optional<DateOrder> date_order;
  std::optional<DecimalMark> decimal_mark;
  std::optional<AmountMode> amount_mode;
  bool amount_mode_open = false;
};

// The spec's choices where it makes them, else what the file's texts tell
// when they tell one thing only.
ImportChoices resolve_import_choices(const ImportSpec& spec, const ImportColumnMap& columns, const ImportRows& rows,
                                     std::size_t first_data_row);

// Reads the file at the spec's path, then plans its sheet.
Result<ImportPlan> plan_import(Connection& connection, const Book& book, const ImportSpec& spec,
                               ImportFileSource& files = fresh_import_files());
// The plan of a sheet already read; the spec's path and sheet are not looked at.
Result<ImportPlan> plan_import_sheet(Connection& connection, const Book& book, const ImportSpec& spec,
                                     ImportFileInfo file, const ImportSheet& sheet);

}  // namespace ov
