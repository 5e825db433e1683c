// The XLSX form of a report document: sheet "Rapor" with true numbers and
// dates, and for the record list a bare table plus its description on "Bilgi".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/error.h"
#include "services/reports/document.h"
#include "services/reports/export/export.h"

namespace ov::export_detail {

// The row at which no further body, totals, note or spacing row may be
// passed: the last few rows of a sheet stay free.
inline constexpr std::uint32_t kXlsxRowLimit = 1'048'570;

// What one cell holds at most, counted as spreadsheets count it: in UTF-16
// code units (a character beyond U+FFFF takes two).
inline constexpr std::size_t kCellTextUnits = 32'767;

// A text longer than a cell holds, cut at a character to fit it with "…" as
// its last character; nothing when the text fits as it is.
std::optional<std::string> text_cut_to_cell(std::string_view text);

// One width per column of the report sheet, in character units, grown while
// the cells are written so that the widths are set once at the end.
class ColumnWidths {
 public:
  // Text, number and money: the number of characters plus 2, at most 62.
  void track_text(std::size_t column, std::string_view text);
  void track_at_least(std::size_t column, unsigned width);
  const std::vector<unsigned>& widths() const { return widths_; }

 private:
  std::vector<unsigned> widths_;
};

Result<FileBytes> render_xlsx(const ReportView& document, MinorDigits minor_digits);

}  // namespace ov::export_detail
