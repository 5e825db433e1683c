// Lays a report document out on A4 pages and writes it as a PDF.
#include "services/reports/export/pdf.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/amount_text.h"
#include "services/reports/export/embedded_fonts.h"
#include "services/reports/export/export_text.h"

namespace ov::export_detail {

namespace {

constexpr float kFirstBaselineDrop = 52;
constexpr float kTitleSize = 16;
constexpr float kInfoSize = 9;
constexpr float kStatSize = 10;
constexpr float kStatStep = 14;
constexpr float kStatValueEnd = 296;
constexpr float kStatValueStart = 186;
constexpr float kStatLabelGap = 8;
constexpr float kTableTitleSize = 11;
constexpr float kSmallSize = 7.5f;
constexpr float kNoteSize = 8;
constexpr float kFooterBaseline = 22;
constexpr float kFooterRightReserve = 80;
constexpr float kLabelWidthCap = 110;
constexpr float kColumnGap = 8;
constexpr std::size_t kSizedRows = 400;
constexpr std::size_t kPortraitColumns = 6;
constexpr std::size_t kLargeFontColumns = 8;

std::vector<TableCellText> header_texts(const ReportTable& table) {
  std::vector<TableCellText> labels;
  labels.reserve(table.columns.size());
  for (const ReportColumn& column : table.columns) labels.push_back({column.label, right_aligned(column.kind)});
  return labels;
}

std::vector<TableCellText> row_texts(const ReportTable& table, const ReportRow& row, MinorDigits minor_digits,
                                     std::string_view currency) {
  std::vector<TableCellText> texts;
  texts.reserve(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const bool right = i < table.columns.size() && right_aligned(table.columns[i].kind);
    texts.push_back({pdf_cell_text(row[i], minor_digits, currency), right});
  }
  return texts;
}

void draw_body_row(PdfCanvas& canvas, const PdfTableLayout& layout, const std::vector<TableCellText>& header,
                   const std::vector<TableCellText>& cells, bool bold) {
  if (canvas.y - layout.row_height < kLowestBaseline) {
    canvas.new_page();
    canvas.draw_table_header(layout, header);
  }
  canvas.draw_table_row(layout, cells, bold);
  canvas.draw_rule(canvas.y);
}

// The font size and row height a table's rows are counted with, before its
// columns are sized.
PdfTableLayout unsized_layout(const ReportTable& table) {
  PdfTableLayout layout;
  layout.font_size = table.columns.size() <= kLargeFontColumns ? 8.5f : 7.0f;
  layout.row_height = layout.font_size + 6;
  return layout;
}

// The layouts of a document's tables, in order: made by the run that counts
// the pages, used by the run that draws them.
using TableLayouts = std::vector<PdfTableLayout>;

// One table. The run that counts the pages reads its rows to size the
// columns; the run that draws reads them again and draws each as it comes.
Status draw_table(PdfCanvas& canvas, const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                  TableLayouts& layouts, std::size_t index) {
  const bool drawing = canvas.recording();
  if (drawing && index >= layouts.size()) return fail(export_failed());
  const PdfTableLayout counted = unsized_layout(table);
  const PdfTableLayout& layout = drawing ? layouts[index] : counted;
  const std::vector<TableCellText> header = drawing ? header_texts(table) : std::vector<TableCellText>{};
  if (table.title) {
    if (canvas.y - 41 < kLowestBaseline) canvas.new_page();
    canvas.y -= 19;
    const float title_y = canvas.y;
    canvas.y -= 2;
    // The header and at least two lines stay together.
    if (canvas.y - 3 * layout.row_height < kLowestBaseline) {
      canvas.draw_text(kPageMargin, title_y, *table.title, true, kTableTitleSize, kStrong);
      canvas.new_page();
      canvas.draw_table_header(layout, header);
    } else {
      // Drawn over the band, so that the band leaves its descenders in sight.
      canvas.draw_table_header(layout, header);
      canvas.draw_text(kPageMargin, title_y, *table.title, true, kTableTitleSize, kStrong);
    }
  } else {
    if (canvas.y - 3 * layout.row_height < kLowestBaseline) canvas.new_page();
    canvas.draw_table_header(layout, header);
  }
  std::optional<PdfColumnSizer> sizer;
  if (!drawing) sizer.emplace(table, minor_digits, currency, canvas.metrics(true));
  std::uint64_t body_rows = 0;
  OV_TRY(table.for_each_row([&](const ReportRow& row) -> Status {
    ++body_rows;
    if (drawing) {
      draw_body_row(canvas, layout, header, row_texts(table, row, minor_digits, currency), false);
    } else {
      sizer->add_body_row(row);
      draw_body_row(canvas, layout, header, {}, false);
    }
    return {};
  }));
  // Rows of another number than the table said would leave its footers lying.
  if (body_rows != table.body_row_total()) return fail(export_failed());
  if (table.total) {
    if (sizer) sizer->add_total(*table.total);
    draw_body_row(canvas, layout, header, drawing ? row_texts(table, *table.total, minor_digits, currency)
                                                  : std::vector<TableCellText>{},
                  true);
  }
  if (sizer) layouts.push_back(sizer->layout(canvas.width()));
  if (body_rows == 0) {
    canvas.y -= layout.row_height;
    canvas.draw_text(kPageMargin + 4, canvas.y + 4, "Kayıt yok", false, layout.font_size, kMuted);
  }
  if (table.note) {
    canvas.y -= 2;
    canvas.draw_paragraph(*table.note, kSmallSize);
  }
  canvas.y -= 8;
  return {};
}

// Title, info lines, stats, tables, notes and the chart sentence: everything but the footers.
Status lay_out_on(PdfCanvas& canvas, const ReportView& document, MinorDigits minor_digits, TableLayouts& layouts) {
  const FontMetrics& bold = canvas.metrics(true);
  canvas.y = canvas.height() - kFirstBaselineDrop;
  canvas.draw_text(kPageMargin, canvas.y, document.title, true, kTitleSize, kStrong);
  canvas.y -= 4;
  for (const InfoPair& pair : report_info_pairs(document)) {
    canvas.y -= 12;
    canvas.draw_text(kPageMargin, canvas.y, pair.label + ": " + pair.value, false, kInfoSize, kMuted);
  }
  canvas.y -= 8;
  canvas.draw_rule(canvas.y);

  if (!document.stats.empty()) {
    canvas.y -= 4;
    for (const ReportStat& stat : document.stats) {
      canvas.y -= kStatStep;
      if (canvas.y < kLowestBaseline) {
        canvas.new_page();
        canvas.y = canvas.height() - kPageMargin - kStatStep;
      }
      canvas.draw_text(kPageMargin, canvas.y, stat.label, false, kStatSize, kMuted);
      const std::string value = pdf_cell_text(stat.value, minor_digits, document.currency);
      const float value_width = text_width(bold, value, kStatSize);
      float x = std::max(kStatValueStart, kStatValueEnd - value_width);
      // A label that reaches the value keeps a gap before it; a value that
      // then runs past the margin goes on the next line.
      const float label_end = kPageMargin + text_width(canvas.metrics(false), stat.label, kStatSize);
      if (x < label_end + kStatLabelGap) {
        x = label_end + kStatLabelGap;
        if (x + value_width > canvas.width() - kPageMargin) {
          canvas.y -= kStatStep;
          if (canvas.y < kLowestBaseline) {
            canvas.new_page();
            canvas.y = canvas.height() - kPageMargin - kStatStep;
          }
          x = std::max(kStatValueStart, kStatValueEnd - value_width);
        }
      }
      canvas.draw_text(x, canvas.y, value, true, kStatSize, kStrong);
      if (stat.hint) canvas.draw_paragraph(*stat.hint, kSmallSize);
    }
    canvas.y -= 8;
  }

  for (std::size_t t = 0; t < document.tables.size(); ++t) {
    OV_TRY(draw_table(canvas, document.tables[t], minor_digits, document.currency, layouts, t));
  }

  for (const std::string& note : document.notes) {
    canvas.draw_paragraph(note, kNoteSize);
    canvas.y -= 3;
  }
  if (!document.charts.empty()) canvas.draw_paragraph(kChartSentence, kSmallSize);
  return {};
}

}  // namespace

Result<const PdfFaces*> load_pdf_faces() {
  // The faces never change, so they are read once for the whole process.
  static const Result<PdfFaces> faces = []() -> Result<PdfFaces> {
    FontMetrics regular = OV_TRY(read_font_metrics(embedded::pdf_font_regular()));
    FontMetrics bold = OV_TRY(read_font_metrics(embedded::pdf_font_bold()));
    return PdfFaces{std::move(regular), std::move(bold)};
  }();
  if (!faces) return fail(faces.error());
  return &*faces;
}

std::string pdf_cell_text(const ReportCell& cell, MinorDigits minor_digits, std::string_view currency) {
  switch (cell.kind) {
    case CellKind::Empty:
      return {};
    case CellKind::Text:
    case CellKind::Number:
      return cell.text;
    case CellKind::Money:
      return format_amount(cell.value, minor_digits) + " " + std::string(currency);
    case CellKind::Date:
      return report_date_text(cell.date);
    case CellKind::Percent:
      return percent_text(cell.value);
  }
  return {};
}

PdfColumnSizer::PdfColumnSizer(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                               const FontMetrics& bold)
    : table_(table),
      minor_digits_(minor_digits),
      currency_(currency),
      bold_(bold),
      font_size_(unsized_layout(table).font_size) {
  labels_.reserve(table.columns.size());
  for (const ReportColumn& column : table.columns) labels_.push_back(text_width(bold, column.label, font_size_));
  values_.assign(table.columns.size(), 0);
}

void PdfColumnSizer::widen(const ReportRow& row, bool texts_too) {
  for (std::size_t i = 0; i < std::min(row.size(), values_.size()); ++i) {
    if (!texts_too && table_.columns[i].kind == ColumnKind::Text) continue;
    values_[i] = std::max(values_[i], text_width(bold_, pdf_cell_text(row[i], minor_digits_, currency_), font_size_));
  }
}

void PdfColumnSizer::add_body_row(const ReportRow& row) { widen(row, body_rows_++ < kSizedRows); }

void PdfColumnSizer::add_total(const ReportRow& row) { widen(row, true); }

namespace {

// Gives the text columns their widths within `room`: each whole while it is
// no wider than an even share of what the narrower ones leave, the widest
// cut to that share.
void share_among_texts(std::vector<float>& widths, const std::vector<std::size_t>& texts, float room) {
  std::vector<std::size_t> narrowest_first = texts;
  std::ranges::stable_sort(narrowest_first, [&](std::size_t a, std::size_t b) { return widths[a] < widths[b]; });
  std::size_t left = narrowest_first.size();
  for (const std::size_t i : narrowest_first) {
    const float share = std::max(room, 0.0f) / static_cast<float>(left);
    if (widths[i] > share) widths[i] = share;
    room -= widths[i];
    --left;
  }
}

}  // namespace

PdfTableLayout PdfColumnSizer::layout(float page_width) const {
  const std::size_t n = table_.columns.size();
  PdfTableLayout layout = unsized_layout(table_);
  std::vector<float>& widths = layout.column_width;
  std::vector<float> label_room(n);  // what a label wider than 110 points would take beyond it
  std::vector<std::size_t> texts;
  float fixed = 0;
  float flexible = 0;
  for (std::size_t i = 0; i < n; ++i) {
    widths.push_back(std::max(std::min(labels_[i], kLabelWidthCap), values_[i]));
    label_room[i] = std::max(labels_[i] - widths[i], 0.0f);
    if (table_.columns[i].kind == ColumnKind::Text) {
      texts.push_back(i);
      flexible += widths[i];
    } else {
      fixed += widths[i];
    }
  }
  const float available = page_width - 2 * kPageMargin - kColumnGap * static_cast<float>(n);
  if (n > 0) {
    if (available >= fixed + flexible) {
      float spare = available - fixed - flexible;
      // Whole labels first, as far as the room goes.
      float wanted = 0;
      for (const float each : label_room) wanted += each;
      if (wanted > 0) {
        const float given = std::min(spare, wanted);
        for (std::size_t i = 0; i < n; ++i) widths[i] += label_room[i] * given / wanted;
        spare -= given;
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (!texts.empty()) {
          if (table_.columns[i].kind == ColumnKind::Text) widths[i] += spare / static_cast<float>(texts.size());
        } else {
          widths[i] += spare / static_cast<float>(n);
        }
      }
    } else if (fixed <= available && !texts.empty()) {
      share_among_texts(widths, texts, available - fixed);
    } else if (fixed + flexible > 0) {
      // Not even the numbers fit: everything gives way alike.
      const float scale = available / (fixed + flexible);
      for (float& width : widths) width *= scale;
    }
  }

  float x = kPageMargin;
  for (const float width : widths) {
    layout.column_x.push_back(x);
    x += width + kColumnGap;
  }
  return layout;
}

PdfTableLayout pdf_table_layout(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                                float page_width, const FontMetrics& bold) {
  PdfColumnSizer sizer(table, minor_digits, currency, bold);
  for (const ReportRow& row : table.rows) sizer.add_body_row(row);
  if (table.total) sizer.add_total(*table.total);
  return sizer.layout(page_width);
}

PdfPageSize pdf_page_size(const ReportView& document) {
  const bool landscape = std::ranges::any_of(
      document.tables, [](const ReportTable& table) { return table.columns.size() > kPortraitColumns; });
  return landscape ? PdfPageSize{kA4Long, kA4Short} : PdfPageSize{kA4Short, kA4Long};
}

Status lay_out_pdf_pages(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                         const FontMetrics& bold, const std::function<void(PageOps&&)>& take) {
  const PdfPageSize size = pdf_page_size(document);
  PdfCanvas counting = PdfCanvas::counting(size.width, size.height, regular, bold);
  TableLayouts layouts;
  OV_TRY(lay_out_on(counting, document, minor_digits, layouts));
  counting.finish();
  const std::size_t count = counting.pages_closed();

  const std::string footer = regular.drawn_text(fit_text(
      regular, "Orvanta · " + document.title + " · " + document.period, kSmallSize,
      size.width - 2 * kPageMargin - kFooterRightReserve));
  PdfCanvas canvas(size.width, size.height, regular, bold, [&](std::size_t n, PageOps&& page) {
    page.push_back(TextOp{kPageMargin, kFooterBaseline, Face::Regular, kSmallSize, kMuted, footer});
    const std::string number = "Sayfa " + std::to_string(n) + " / " + std::to_string(count);
    const float x = size.width - kPageMargin - text_width(regular, number, kSmallSize);
    page.push_back(TextOp{x, kFooterBaseline, Face::Regular, kSmallSize, kMuted, number});
    take(std::move(page));
  });
  OV_TRY(lay_out_on(canvas, document, minor_digits, layouts));
  canvas.finish();
  // Rows that changed in number between the two runs would leave footers that lie.
  if (canvas.pages_closed() != count) return fail(export_failed());
  return {};
}

Result<PdfPages> lay_out_pdf(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                             const FontMetrics& bold) {
  const PdfPageSize size = pdf_page_size(document);
  PdfPages laid_out{size.width, size.height, {}};
  OV_TRY(lay_out_pdf_pages(document, minor_digits, regular, bold,
                           [&](PageOps&& page) { laid_out.pages.push_back(std::move(page)); }));
  return laid_out;
}

Result<FileBytes> render_pdf(const ReportView& document, MinorDigits minor_digits) {
  const PdfFaces* faces = OV_TRY(load_pdf_faces());
  const PdfPageSize size = pdf_page_size(document);
  const std::unique_ptr<PdfFileWriter> writer =
      OV_TRY(PdfFileWriter::open(size.width, size.height, document.title,
                                 PdfFont{embedded::pdf_font_regular(), &faces->regular},
                                 PdfFont{embedded::pdf_font_bold(), &faces->bold}));
  OV_TRY(lay_out_pdf_pages(document, minor_digits, faces->regular, faces->bold,
                           [&](PageOps&& page) { writer->add_page(page); }));
  return writer->finish();
}

}  // namespace ov::export_detail
