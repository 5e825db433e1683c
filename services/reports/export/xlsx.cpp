// Writes a report document as an XLSX workbook held in memory.
#include "services/reports/export/xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/amount_text.h"
#include "core/unicode_text.h"
#include "services/reports/export/csv.h"
#include "services/files/memory_file.h"
#include "services/reports/export/export_text.h"

namespace ov::export_detail {

namespace {

// Money beyond this many minor units no longer fits a double exactly.
constexpr Amount kLargestNumericMoney = 1'000'000'000'000'000;
constexpr std::size_t kLargestColumnIndex = 65'535;
constexpr std::size_t kWidthCharCap = 60;
constexpr unsigned kStartWidth = 8;
constexpr unsigned kDateWidth = 12;

// The writer's own error detail is never shown, so every refusal is the same.
Status check(lxw_error error) {
  if (error != LXW_NO_ERROR) return fail(export_failed());
  return {};
}

Result<lxw_col_t> column_index(std::size_t column) {
  if (column > kLargestColumnIndex) return fail(export_failed());
  return static_cast<lxw_col_t>(column);
}

// Moves past a row that may grow without bound (body, totals, notes).
Status advance_limited(std::uint32_t& row) {
  if (row >= kXlsxRowLimit) return fail(AppError::business_rule("export_too_large"));
  ++row;
  return {};
}

struct WorkbookDeleter {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

struct Styles {
  lxw_format* title = nullptr;
  lxw_format* label = nullptr;
  lxw_format* header = nullptr;
  lxw_format* header_right = nullptr;
  lxw_format* money = nullptr;
  lxw_format* money_bold = nullptr;
  lxw_format* date = nullptr;
  lxw_format* percent = nullptr;
  lxw_format* right = nullptr;
  lxw_format* right_bold = nullptr;
  lxw_format* note = nullptr;
};

Result<Styles> make_styles(lxw_workbook* workbook, MinorDigits minor_digits) {
  Styles styles;
  for (lxw_format** slot : {&styles.title, &styles.label, &styles.header, &styles.header_right, &styles.money,
                            &styles.money_bold, &styles.date, &styles.percent, &styles.right, &styles.right_bold,
                            &styles.note}) {
    *slot = workbook_add_format(workbook);
    if (*slot == nullptr) return fail(export_failed());
  }
  const std::string money_format = money_number_format(minor_digits);
  format_set_bold(styles.title);
  format_set_font_size(styles.title, 14);
  format_set_bold(styles.label);
  format_set_bold(styles.header);
  format_set_text_wrap(styles.header);
  format_set_bold(styles.header_right);
  format_set_text_wrap(styles.header_right);
  format_set_align(styles.header_right, LXW_ALIGN_RIGHT);
  format_set_num_format(styles.money, money_format.c_str());
  format_set_bold(styles.money_bold);
  format_set_num_format(styles.money_bold, money_format.c_str());
  format_set_num_format(styles.date, "dd.mm.yyyy");
  format_set_num_format(styles.percent, "0.0%");
  format_set_align(styles.right, LXW_ALIGN_RIGHT);
  format_set_bold(styles.right_bold);
  format_set_align(styles.right_bold, LXW_ALIGN_RIGHT);
  format_set_italic(styles.note);
  format_set_text_wrap(styles.note);
  return styles;
}

// A text no cell can hold is written cut, so that one long description
// does not stop the whole workbook.
Status write_string(lxw_worksheet* sheet, std::uint32_t row, lxw_col_t col, const std::string& text,
                    lxw_format* format) {
  if (text.size() > kCellTextUnits) {
    if (std::optional<std::string> cut = text_cut_to_cell(text)) {
      return check(worksheet_write_string(sheet, row, col, cut->c_str(), format));
    }
  }
  return check(worksheet_write_string(sheet, row, col, text.c_str(), format));
}

Status write_text(lxw_worksheet* sheet, std::uint32_t row, std::size_t column, const std::string& text,
                  lxw_format* format) {
  const lxw_col_t col = OV_TRY(column_index(column));
  return write_string(sheet, row, col, text, format);
}

double power_of_ten(MinorDigits digits) {
  double value = 1;
  for (MinorDigits i = 0; i < digits; ++i) value *= 10;
  return value;
}

Status write_xlsx_cell(lxw_worksheet* sheet, std::uint32_t row, std::size_t column, const ReportCell& cell,
                       bool bold, const Styles& styles, MinorDigits minor_digits, ColumnWidths& widths) {
  const lxw_col_t col = OV_TRY(column_index(column));
  switch (cell.kind) {
    case CellKind::Empty:
      return {};
    case CellKind::Text:
      widths.track_text(column, cell.text);
      return write_string(sheet, row, col, cell.text, bold ? styles.label : nullptr);
    case CellKind::Number:
      widths.track_text(column, cell.text);
      return write_string(sheet, row, col, cell.text, bold ? styles.right_bold : styles.right);
    case CellKind::Money: {
      const std::string worded = format_amount(cell.value, minor_digits);
      widths.track_text(column, worded);
      if (cell.value > -kLargestNumericMoney && cell.value < kLargestNumericMoney) {
        const double number = static_cast<double>(cell.value) / power_of_ten(minor_digits);
        return check(worksheet_write_number(sheet, row, col, number, bold ? styles.money_bold : styles.money));
      }
      return check(worksheet_write_string(sheet, row, col, worded.c_str(), styles.right));
    }
    case CellKind::Date: {
      widths.track_at_least(column, kDateWidth);
      lxw_datetime when{cell.date.year, cell.date.month, cell.date.day, 0, 0, 0.0};
      return check(worksheet_write_datetime(sheet, row, col, &when, styles.date));
    }
    case CellKind::Percent:
      return check(worksheet_write_number(sheet, row, col, static_cast<double>(cell.value) / 1000.0, styles.percent));
  }
  return {};
}

Status write_row(lxw_worksheet* sheet, std::uint32_t row, const ReportRow& cells, bool bold, const Styles& styles,
                 MinorDigits minor_digits, ColumnWidths& widths) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    OV_TRY(write_xlsx_cell(sheet, row, i, cells[i], bold, styles, minor_digits, widths));
  }
  return {};
}

Status write_report_sheet(lxw_worksheet* sheet, const ReportView& document, bool records, const Styles& styles,
                          MinorDigits minor_digits) {
  ColumnWidths widths;
  std::uint32_t row = 0;
  if (!records) {
    OV_TRY(write_text(sheet, row++, 0, document.title, styles.title));
    for (const InfoPair& pair : report_info_pairs(document)) {
      OV_TRY(write_text(sheet, row, 0, pair.label, styles.label));
      widths.track_text(0, pair.label);
      OV_TRY(write_text(sheet, row++, 1, pair.value, nullptr));
    }
    ++row;
    if (!document.stats.empty()) {
      OV_TRY(write_text(sheet, row++, 0, "Özet", styles.label));
      for (const ReportStat& stat : document.stats) {
        OV_TRY(write_text(sheet, row, 0, stat.label, nullptr));
        OV_TRY(write_xlsx_cell(sheet, row, 1, stat.value, true, styles, minor_digits, widths));
        if (stat.hint) OV_TRY(write_text(sheet, row, 2, *stat.hint, nullptr));
        ++row;
      }
      ++row;
    }
  }
  for (const ReportTable& table : document.tables) {
    if (!records && table.title) OV_TRY(write_text(sheet, row++, 0, *table.title, styles.label));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const ReportColumn& column = table.columns[i];
      OV_TRY(write_text(sheet, row, i, column.label, right_aligned(column.kind) ? styles.header_right : styles.header));
    }
    ++row;
    OV_TRY(table.for_each_row([&](const ReportRow& cells) -> Status {
      OV_TRY(write_row(sheet, row, cells, false, styles, minor_digits, widths));
      return advance_limited(row);
    }));
    if (table.total) {
      OV_TRY(write_row(sheet, row, *table.total, true, styles, minor_digits, widths));
      OV_TRY(advance_limited(row));
    }
    if (!records && table.note) {
      OV_TRY(write_text(sheet, row, 0, *table.note, styles.note));
      OV_TRY(advance_limited(row));
    }
    OV_TRY(advance_limited(row));
  }
  if (!records) {
    for (const std::string& note : document.notes) {
      OV_TRY(write_text(sheet, row, 0, note, styles.note));
      OV_TRY(advance_limited(row));
    }
  }
  const std::vector<unsigned>& tracked = widths.widths();
  for (std::size_t i = 0; i < tracked.size(); ++i) {
    const lxw_col_t col = OV_TRY(column_index(i));
    OV_TRY(check(worksheet_set_column(sheet, col, col, tracked[i], nullptr)));
  }
  // The record list keeps its header row in sight while scrolling.
  if (records) worksheet_freeze_panes(sheet, 1, 0);
  return {};
}

// The record list's description, apart from its bare table.
Status write_info_sheet(lxw_worksheet* sheet, const ReportView& document, const Styles& styles,
                        MinorDigits minor_digits) {
  OV_TRY(check(worksheet_set_column(sheet, 0, 0, 24, nullptr)));
  OV_TRY(check(worksheet_set_column(sheet, 1, 1, 90, nullptr)));
  std::uint32_t row = 0;
  OV_TRY(write_text(sheet, row++, 0, document.title, styles.title));
  for (const InfoPair& pair : report_info_pairs(document)) {
    OV_TRY(write_text(sheet, row, 0, pair.label, styles.label));
    OV_TRY(write_text(sheet, row++, 1, pair.value, nullptr));
  }
  for (const ReportStat& stat : document.stats) {
    OV_TRY(write_text(sheet, row, 0, stat.label, nullptr));
    OV_TRY(write_text(sheet, row++, 1, csv_cell_text(stat.value, minor_digits), nullptr));
  }
  ++row;
  for (const ReportTable& table : document.tables) {
    if (table.note) OV_TRY(write_text(sheet, row++, 1, *table.note, styles.note));
  }
  for (const std::string& note : document.notes) OV_TRY(write_text(sheet, row++, 1, note, styles.note));
  return {};
}

}  // namespace

std::optional<std::string> text_cut_to_cell(std::string_view text) {
  // Each UTF-8 byte is at most one UTF-16 code unit: a short text fits.
  if (text.size() <= kCellTextUnits) return std::nullopt;
  std::size_t units = 0;
  std::size_t fitting_end = 0;  // where the text with "…" after it still fits
  for (std::size_t pos = 0; pos < text.size();) {
    units += next_scalar(text, pos) > 0xFFFF ? 2 : 1;
    if (units <= kCellTextUnits - 1) fitting_end = pos;
  }
  if (units <= kCellTextUnits) return std::nullopt;
  // Re-encoding keeps a malformed byte from being copied through as it stands.
  std::string cut;
  cut.reserve(fitting_end + 3);
  for (std::size_t pos = 0; pos < fitting_end;) append_utf8(cut, next_scalar(text, pos));
  cut += "\u2026";
  return cut;
}

void ColumnWidths::track_text(std::size_t column, std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < kWidthCharCap; ++count) next_scalar(text, pos);
  track_at_least(column, static_cast<unsigned>(count + 2));
}

void ColumnWidths::track_at_least(std::size_t column, unsigned width) {
  if (column >= widths_.size()) widths_.resize(column + 1, kStartWidth);
  widths_[column] = std::max(widths_[column], width);
}

Result<FileBytes> render_xlsx(const ReportView& document, MinorDigits minor_digits) {
  // This writer version saves only to a named file, so it saves into an anonymous in-memory one.
  std::optional<MemoryFile> file = MemoryFile::create();
  if (!file) return fail(export_failed());
  const std::string path = file->path();
  // Row by row: each finished row leaves memory for the writer's temporary
  // file, so that neither the sheet's cells nor a table of shared strings
  // grow with the rows (strings are kept in their cells instead). The
  // sheets are written strictly from the top down, which this writer does.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  WorkbookPtr workbook(workbook_new_opt(path.c_str(), &options));
  if (!workbook) return fail(export_failed());
  const Styles styles = OV_TRY(make_styles(workbook.get(), minor_digits));
  const bool records = document.kind == "records";

  lxw_worksheet* report = workbook_add_worksheet(workbook.get(), "Rapor");
  if (report == nullptr) return fail(export_failed());
  OV_TRY(write_report_sheet(report, document, records, styles, minor_digits));
  if (records) {
    lxw_worksheet* info = workbook_add_worksheet(workbook.get(), "Bilgi");
    if (info == nullptr) return fail(export_failed());
    OV_TRY(write_info_sheet(info, document, styles, minor_digits));
  }
  // Closing saves and frees the workbook whatever the outcome.
  OV_TRY(check(workbook_close(workbook.release())));
  std::optional<std::string> bytes = file->read_all();
  if (!bytes || bytes->empty()) return fail(export_failed());
  return FileBytes(bytes->begin(), bytes->end());
}

}  // namespace ov::export_detail
