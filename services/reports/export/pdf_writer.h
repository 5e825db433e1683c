// Turns recorded pages into a PDF file in memory, embedding subsets of the
// two TrueType faces.
#pragma once

#include <memory>
#include <string_view>

#include "core/error.h"
#include "services/reports/export/export.h"
#include "services/reports/export/pdf_canvas.h"

namespace ov::export_detail {

struct PdfFont {
  std::string_view bytes;  // TrueType data that outlives the writer
  const FontMetrics* metrics = nullptr;
};

// Writes each page into the file as it is added, so that only the page
// being added is held beside the file's bytes. Glyphs are placed with the
// advances of the fonts' metrics, so that what is drawn is exactly what the
// layout measured.
class PdfFileWriter {
 public:
  // export_failed when a face cannot be loaded or the file cannot be started.
  static Result<std::unique_ptr<PdfFileWriter>> open(float width, float height, std::string_view title,
                                                     const PdfFont& regular, const PdfFont& bold);
  ~PdfFileWriter();
  PdfFileWriter(const PdfFileWriter&) = delete;
  PdfFileWriter& operator=(const PdfFileWriter&) = delete;

  // A failure shows in finish().
  void add_page(const PageOps& page);
  // Embeds the faces and closes the file; export_failed when anything failed.
  Result<FileBytes> finish();

 private:
  struct Parts;
  explicit PdfFileWriter(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace ov::export_detail
