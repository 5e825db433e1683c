// Turns recorded pages into a PDF file in memory, embedding subsets of the
// two TrueType faces.
#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "services/reports/export/export.h"
#include "services/reports/export/pdf_canvas.h"

namespace ov::export_detail {

struct PdfFont {
  std::string_view bytes;  // TrueType data that outlives the call
  const FontMetrics* metrics = nullptr;
};

struct PdfPages {
  float width = kA4Short;
  float height = kA4Long;
  std::vector<PageOps> pages;
};

// Glyphs are placed with the advances of `metrics`, so that what is drawn is
// exactly what the layout measured. export_failed when a face cannot be
// loaded or the file cannot be written.
Result<FileBytes> write_pdf(const PdfPages& document, std::string_view title, const PdfFont& regular,
                            const PdfFont& bold);

}  // namespace ov::export_detail
