// The page canvas the PDF layout draws on: pages of recorded drawing
// operations, the current vertical position, and the text, rule, paragraph
// and table primitives with their fixed colours and offsets. Coordinates are
// points from the bottom-left corner; the layout moves down by lowering y.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/reports/export/text_measure.h"

namespace ov::export_detail {

inline constexpr float kA4Short = 595.28f;
inline constexpr float kA4Long = 841.89f;
inline constexpr float kPageMargin = 36.0f;
inline constexpr float kLowestBaseline = 54.0f;
inline constexpr float kRuleThickness = 0.5f;
inline constexpr float kCellInset = 4.0f;

struct Rgb {
  float red = 0;
  float green = 0;
  float blue = 0;

  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kStrong{0.10f, 0.11f, 0.13f};
inline constexpr Rgb kMuted{0.38f, 0.41f, 0.45f};
inline constexpr Rgb kRule{0.80f, 0.82f, 0.85f};
inline constexpr Rgb kBand{0.93f, 0.94f, 0.96f};

enum class Face : std::uint8_t { Regular, Bold };

struct TextOp {
  float x = 0;
  float y = 0;  // baseline
  Face face = Face::Regular;
  float size = 0;
  Rgb colour;
  std::string text;
};

struct LineOp {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  Rgb colour;
  float thickness = 0;
};

// Filled; (x, y) is the lower-left corner.
struct RectOp {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  Rgb colour;
};

using PageOp = std::variant<TextOp, LineOp, RectOp>;
using PageOps = std::vector<PageOp>;

// A whole laid-out document: its page size and every page's operations.
struct PdfPages {
  float width = kA4Short;
  float height = kA4Long;
  std::vector<PageOps> pages;
};

struct PdfTableLayout {
  float font_size = 8.5f;
  float row_height = 14.5f;
  float cell_inset = kCellInset;
  std::vector<float> column_x;
  std::vector<float> column_width;
};

struct TableCellText {
  std::string text;
  bool right = false;
};

// Takes each page as soon as it is closed, with its number counted from 1.
using PageSink = std::function<void(std::size_t number, PageOps&& page)>;

class PdfCanvas {
 public:
  // Keeps every page until finish() hands them over.
  PdfCanvas(float width, float height, const FontMetrics& regular, const FontMetrics& bold);
  // Hands each page to `sink` as soon as it is closed, so that only the page
  // being filled is held however long the document.
  PdfCanvas(float width, float height, const FontMetrics& regular, const FontMetrics& bold, PageSink sink);
  // Records nothing and only counts the pages: the run of a layout that
  // learns how many pages the footers name before the first is written.
  static PdfCanvas counting(float width, float height, const FontMetrics& regular, const FontMetrics& bold);

  float width() const { return width_; }
  float height() const { return height_; }
  float y = 0;

  const FontMetrics& metrics(bool bold) const { return bold ? bold_ : regular_; }
  // False on a counting canvas: nothing drawn is kept, so nothing need be measured for it.
  bool recording() const { return recording_; }

  // Closes the page being filled; the next one starts at height − 36.
  void new_page();
  // Closes the last page and hands over the pages kept, in order: none when
  // a sink took them or the canvas only counts.
  std::vector<PageOps> finish();
  // The pages closed so far; after finish(), all of them.
  std::size_t pages_closed() const { return closed_; }

  // Records nothing for an empty text; never moves y.
  void draw_text(float x, float baseline, std::string_view text, bool bold, float size, Rgb colour);
  void draw_rule(float at_y);
  // Wraps at white space within the margins, breaking pages as needed; a
  // word wider than the page stands alone on its line.
  void draw_paragraph(std::string_view text, float size);
  // The band and the column labels, in bold.
  void draw_table_header(const PdfTableLayout& layout, const std::vector<TableCellText>& labels);
  // Moves y down one row height and draws each cell shortened to its column.
  void draw_table_row(const PdfTableLayout& layout, const std::vector<TableCellText>& cells, bool bold);

 private:
  void close_page();

  float width_;
  float height_;
  const FontMetrics& regular_;
  const FontMetrics& bold_;
  PageSink sink_;
  bool recording_ = true;
  std::size_t closed_ = 0;
  std::vector<PageOps> pages_;
  PageOps current_;
};

}  // namespace ov::export_detail
