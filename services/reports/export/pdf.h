// The PDF form of a report document: A4 pages laid out point by point with
// measured table columns, repeated table headers, notes and page footers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/error.h"
#include "services/reports/document.h"
#include "services/reports/export/export.h"
#include "services/reports/export/pdf_canvas.h"
#include "services/reports/export/pdf_writer.h"

namespace ov::export_detail {

inline constexpr std::string_view kChartSentence =
    "Grafikler yalnız ekranda gösterilir; grafiklerdeki bütün değerler yukarıdaki tablolarda yer alır.";

// The two faces every exported PDF draws with, read from the embedded fonts.
struct PdfFaces {
  FontMetrics regular;
  FontMetrics bold;
};
// Read once and kept for the process; export_failed when a font is unusable.
Result<const PdfFaces*> load_pdf_faces();

// How one cell reads on the page: money with the currency code, dates
// DD.MM.YYYY, percents as "%20,5".
std::string pdf_cell_text(const ReportCell& cell, MinorDigits minor_digits, std::string_view currency);

// What the columns of one table ask for, measured row by row as they are
// read: the labels, the dates, amounts, counts and percents of every row, so
// that none is ever cut, and the texts of the first 400 body rows, so that
// the time a long table takes to size is bounded by its numbers alone.
class PdfColumnSizer {
 public:
  PdfColumnSizer(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                 const FontMetrics& bold);
  void add_body_row(const ReportRow& row);
  void add_total(const ReportRow& row);
  // 8.5 points and 14.5 high rows up to 8 columns, 7 and 13 from 9. The
  // widths: every column its widest value and its label (a label counts up
  // to 110 points, and more only while there is room for it), the room left
  // given to the text columns; without room for all of them, the numbers
  // keep their widths and a text column is cut only where it is wider than
  // its share of what the others leave.
  PdfTableLayout layout(float page_width) const;

 private:
  const ReportTable& table_;
  MinorDigits minor_digits_;
  std::string_view currency_;
  const FontMetrics& bold_;
  float font_size_;
  std::vector<float> labels_;
  std::vector<float> values_;
  std::uint64_t body_rows_ = 0;

  void widen(const ReportRow& row, bool texts_too);
};

// The layout of a table whose rows are all held, sized from them and its totals row.
PdfTableLayout pdf_table_layout(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                                float page_width, const FontMetrics& bold);

struct PdfPageSize {
  float width = kA4Short;
  float height = kA4Long;
};
// Portrait, or landscape on every page when any table has more than 6 columns.
PdfPageSize pdf_page_size(const ReportView& document);

// The whole layout, each page handed to `take` with its footer as soon as it
// is finished. The footers name the number of pages, so a first run of the
// layout counts them without drawing (the page breaks follow from the
// number of rows alone) while it reads the rows to size the columns; the
// second draws them as it reads them again. Fails with the error of a
// streamed table's rows, or with export_failed when they were another
// number than the table said or came to another number of pages than counted.
Status lay_out_pdf_pages(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                         const FontMetrics& bold, const std::function<void(PageOps&&)>& take);
// The same with every page kept.
Result<PdfPages> lay_out_pdf(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                             const FontMetrics& bold);

Result<FileBytes> render_pdf(const ReportView& document, MinorDigits minor_digits);

}  // namespace ov::export_detail
