// What every workbook fuzz target checks: whatever the bytes, each reading
// ends in a value or one of the reading errors, the three readings agree,
// and every text a cell shows can be read (a view into freed text would
// not survive the address sanitizer).
#pragma once

#include <string>

#include "services/import/read.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace ov::fuzz {

inline bool reading_error(const AppError& e) {
  return e.kind == ErrorKind::Validation &&
         (e.code == "import_unreadable" || e.code == "import_too_large" || e.code == "import_password_protected" ||
          e.code == "import_sheet_not_found");
}

inline void touch(const ImportSheet& sheet) {
  std::size_t total = 0;
  for (const ImportRowView row : sheet.rows) {
    for (std::size_t i = 0; i < row.held(); ++i) {
      check(row.held_column(i) < row.size());
      total += cell_text(row.held_cell(i)).size();
    }
  }
  check(total < (std::size_t{1} << 40));
}

inline void check_workbook(const std::uint8_t* data, std::size_t size, const std::string& extension) {
  const auto path = input_file(data, size, extension);
  const auto info = inspect_import_file(path);
  if (!info) {
    check(reading_error(info.error()));
    return;
  }
  check(info->file_hash.size() == 64);
  for (const auto& sheet : info->sheets) {
    const auto both = read_import_file(path, sheet.name);
    const auto alone = read_import_sheet(path, sheet.name);
    check(both.has_value() == alone.has_value());
    if (!both) {
      check(reading_error(both.error()) && both.error() == alone.error());
      continue;
    }
    check(both->info == *info);
    check(both->sheet == *alone);
    touch(both->sheet);
  }
}

}  // namespace ov::fuzz
