// The workbook readers behind import file reading: the sheets of an .xlsx
// (a zip of XML parts) or an .xls (a compound file read through FreeXL), each
// sheet's used range with its cells as the file tells them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace ov {

struct WorkbookCell {
  enum class Type : std::uint8_t { Number, Text, Boolean, DateSerial, DateText, Error, Empty };
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;  // 0-based, column A is 0
  Type type = Type::Empty;
  double number = 0;  // Number, DateSerial; Boolean as 0 or 1
  std::string text;   // Text; DateText holds "YYYY-MM-DD" and maybe a time
};

struct WorkbookRange {
  // Absent when the sheet holds no cell.
  struct Bounds {
    std::uint32_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  };
  std::optional<Bounds> bounds;
  std::vector<WorkbookCell> cells;  // inside bounds, any order
};

class ImportWorkbook {
 public:
  virtual ~ImportWorkbook() = default;
  virtual const std::vector<std::string>& sheet_names() const = 0;
  virtual bool date1904() const = 0;
  // import_unreadable when the sheet's cells cannot be read.
  virtual Result<WorkbookRange> read_range(std::size_t sheet_index) const = 0;
};

// Both fail with import_password_protected or import_unreadable.
Result<std::unique_ptr<ImportWorkbook>> open_xlsx_workbook(std::string_view bytes);
Result<std::unique_ptr<ImportWorkbook>> open_xls_workbook(std::string_view bytes);

// The XLSX archive guard: entry count and total uncompressed size;
// nothing when the bytes are no zip archive.
std::optional<Status> check_xlsx_archive(std::string_view bytes);

}  // namespace ov
