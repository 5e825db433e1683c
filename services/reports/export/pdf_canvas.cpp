// Drawing primitives of the PDF layout, recorded page by page.
#include "services/reports/export/pdf_canvas.h"

#include <algorithm>
#include <utility>

#include "core/unicode_text.h"

namespace ov::export_detail {

namespace {

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(text, pos);
    if (is_white_space(c)) {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word.append(text.substr(start, pos - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

PdfCanvas::PdfCanvas(float width, float height, const FontMetrics& regular, const FontMetrics& bold)
    : y(height - kPageMargin), width_(width), height_(height), regular_(regular), bold_(bold) {}

PdfCanvas::PdfCanvas(float width, float height, const FontMetrics& regular, const FontMetrics& bold, PageSink sink)
    : PdfCanvas(width, height, regular, bold) {
  sink_ = std::move(sink);
}

PdfCanvas PdfCanvas::counting(float width, float height, const FontMetrics& regular, const FontMetrics& bold) {
  PdfCanvas canvas(width, height, regular, bold);
  canvas.recording_ = false;
  return canvas;
}

void PdfCanvas::close_page() {
  ++closed_;
  if (sink_) {
    sink_(closed_, std::exchange(current_, {}));
  } else if (recording_) {
    pages_.push_back(std::exchange(current_, {}));
  }
}

void PdfCanvas::new_page() {
  close_page();
  y = height_ - kPageMargin;
}

std::vector<PageOps> PdfCanvas::finish() {
  close_page();
  return std::exchange(pages_, {});
}

void PdfCanvas::draw_text(float x, float baseline, std::string_view text, bool bold, float size, Rgb colour) {
  if (text.empty() || !recording_) return;
  // What is recorded is what the face shows: a character it lacks is
  // recorded as the one that stands in for it.
  current_.push_back(
      TextOp{x, baseline, bold ? Face::Bold : Face::Regular, size, colour, metrics(bold).drawn_text(text)});
}

void PdfCanvas::draw_rule(float at_y) {
  if (!recording_) return;
  current_.push_back(LineOp{kPageMargin, at_y, width_ - kPageMargin, at_y, kRule, kRuleThickness});
}

void PdfCanvas::draw_paragraph(std::string_view text, float size) {
  const float max_width = width_ - 2 * kPageMargin;
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : split_words(text)) {
    std::string candidate = line.empty() ? word : line + " " + word;
    if (line.empty() || text_width(regular_, candidate, size) <= max_width) {
      line = std::move(candidate);
    } else {
      lines.push_back(std::exchange(line, word));
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));

  const float step = size + 3;
  for (const std::string& each : lines) {
    y -= step;
    if (y < kLowestBaseline) {
      new_page();
      y = height_ - kPageMargin - step;
    }
    draw_text(kPageMargin, y, each, false, size, kMuted);
  }
}

void PdfCanvas::draw_table_header(const PdfTableLayout& layout, const std::vector<TableCellText>& labels) {
  if (recording_) {
    current_.push_back(
        RectOp{kPageMargin, y - layout.row_height, width_ - 2 * kPageMargin, layout.row_height, kBand});
  }
  draw_table_row(layout, labels, true);
}

void PdfCanvas::draw_table_row(const PdfTableLayout& layout, const std::vector<TableCellText>& cells, bool bold) {
  y -= layout.row_height;
  if (!recording_) return;
  const FontMetrics& face = metrics(bold);
  const std::size_t count = std::min({cells.size(), layout.column_x.size(), layout.column_width.size()});
  for (std::size_t i = 0; i < count; ++i) {
    if (cells[i].text.empty()) continue;
    const float column_width = layout.column_width[i];
    const std::string fitted = fit_text(face, cells[i].text, layout.font_size, column_width);
    float x = layout.column_x[i] + layout.cell_inset;
    if (cells[i].right) x += column_width - text_width(face, fitted, layout.font_size);
    draw_text(x, y + 4, fitted, bold, layout.font_size, kStrong);
  }
}

}  // namespace ov::export_detail
