// The workbook readers behind import file reading: the sheets of an .xlsx
// (a zip of XML parts) or an .xls (BIFF records in a compound file), each
// sheet's cells handed out one by one as the file holds them. The readers
// keep only what the file actually contains: shared strings once, no buffer
// sized from a length the file claims, and an archive's parts inflated
// piece by piece under a limit on what they really inflate to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "services/import/read.h"

namespace ov {

struct WorkbookCell {
  enum class Type : std::uint8_t { Number, Text, Boolean, DateSerial, Error };
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;  // 0-based, column A is 0
  Type type = Type::Error;
  double number = 0;  // Number, DateSerial; Boolean as 0 or 1
  // Text: the text as the file holds it. A shared text lives as long as the
  // workbook's shared_text(); any other only during the call.
  std::string_view text;
  bool shared = false;
};

class WorkbookCellSink {
 public:
  virtual ~WorkbookCellSink() = default;
  // A failure stops the reading, which returns it.
  virtual Status cell(const WorkbookCell& cell) = 0;
};

class ImportWorkbook {
 public:
  virtual ~ImportWorkbook() = default;
  virtual const std::vector<std::string>& sheet_names() const = 0;
  virtual bool date1904() const = 0;
  // Hands every cell of the sheet to the sink, in file order (a later cell
  // at the same place replaces an earlier one). import_unreadable when the
  // sheet's cells cannot be read; import_too_large when the workbook's
  // shared text or its archive's inflated parts pass their limits.
  virtual Status read_sheet(std::size_t sheet_index, WorkbookCellSink& sink) = 0;
  // Where a sheet's cells come from: two sheets with the same source hold
  // the same cells, so a reader of both reads them once.
  virtual std::string sheet_source(std::size_t sheet_index) const = 0;
  // The text that shared cells refer to.
  virtual std::shared_ptr<const ImportTextStore> shared_text() const = 0;
  // What the workbook keeps in memory besides the file's bytes: shared text
  // and its index, styles, names. It counts toward every sheet's budget.
  virtual std::uint64_t held_bytes() const = 0;
  // Whether a reading passed a limit in what every reading of the workbook
  // reads (the text and styles all sheets share, or the archive's inflated
  // parts): a new reading of any sheet fails with import_too_large again.
  virtual bool too_large_throughout() const { return false; }
};

// Both fail with import_password_protected, import_too_large or
// import_unreadable. The bytes must outlive the workbook. The .xlsx opener
// applies the archive guard (entry count, recorded sizes) first, so every
// zip content meets it whatever the file is named.
Result<std::unique_ptr<ImportWorkbook>> open_xlsx_workbook(std::string_view bytes);
Result<std::unique_ptr<ImportWorkbook>> open_xls_workbook(std::string_view bytes);

// What a number in a cell shows, by its number format: a plain number, a
// date or time of day (its serial day number), or an elapsed time such as
// [h]:mm, which is no point in time and is shown as the duration it is.
enum class NumberFormatKind : std::uint8_t { Number, Date, Duration };

// The built-in formats by number: dates and times 14-22, 27-36, 45, 47 and
// 50-58, the elapsed time 46; every other one shows a number (48 is
// scientific, 49 text).
NumberFormatKind builtin_format_kind(int id);
// A format code: a date when it holds date or time letters outside quoted
// text, escaped characters and bracketed parts ([Red], [>100], [$-41F]);
// a duration when a bracketed part is an elapsed unit ([h], [mm], [ss]).
NumberFormatKind format_code_kind(std::string_view code);
// The text a duration format shows for a value in days ("36:00" for 1.5
// under [h]:mm); nothing for a value no duration can show.
std::optional<std::string> duration_text(double days, std::string_view code);

// The number formats of a workbook's cell styles, from the formats the
// workbook defines and the built-in ones, telling number cells apart.
class NumberStyles {
 public:
  // A format the workbook defines; it replaces a built-in one of that number.
  void define(int id, std::string_view code);
  // The next cell style, showing the format of that number.
  void add_style(int id);
  // Settles each style's kind once every format and style is known.
  void resolve();

  // A number cell in that style: a Number, a DateSerial, or the Text a
  // duration shows, which lives in `scratch`. An unknown style shows numbers.
  WorkbookCell cell(std::uint32_t row, std::uint32_t col, std::size_t style, double value,
                    std::string& scratch) const;

 private:
  struct Format {
    NumberFormatKind kind = NumberFormatKind::Number;
    std::string code;  // kept for durations only
  };
  std::map<int, Format> defined_;
  std::vector<int> style_formats_;
  std::vector<const Format*> styles_;
};

}  // namespace ov
