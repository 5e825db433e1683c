// The PDF form of a report document: A4 pages laid out point by point with
// measured table columns, repeated table headers, notes and page footers.
#pragma once

#include <string>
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

// 8.5 points and 14.5 high rows up to 8 columns, 7 and 13 from 9; column
// widths from the labels and the first 400 body rows plus the totals row.
PdfTableLayout pdf_table_layout(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                                float page_width, const FontMetrics& bold);

// The whole layout with footers, as recorded pages.
PdfPages lay_out_pdf(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                     const FontMetrics& bold);

Result<FileBytes> render_pdf(const ReportView& document, MinorDigits minor_digits);

}  // namespace ov::export_detail
