// Import template workbooks: the six kinds with their labels and sample rows,
// and the workbook with its data sheet and help sheet as bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/error.h"

namespace ov {

struct TemplateSampleRow {
  std::string_view kind_word;
  std::string_view category;
  std::string_view subcategory;  // empty: no value
  std::string_view account;
  std::string_view party;
  std::string_view activity;
  int day_offset = 0;  // added to the caller's today
  double amount = 0;   // at most two decimals
  std::string_view description;
};

// The kind's label ("Çiftçi" for "farmer"); unknown_template for any other text.
Result<std::string_view> find_import_template(std::string_view kind);
// The kind's sample rows; any unknown kind gives the general ones.
std::span<const TemplateSampleRow> template_sample_rows(std::string_view kind);
// The .xlsx file: unknown_template, invalid_date for a sample date out of
// range, export_failed when the writer fails.
Result<std::string> build_import_template_workbook(std::string_view kind, bool with_samples, Date today);

}  // namespace ov
