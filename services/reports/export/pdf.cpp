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

// One table. The first 400 body rows size the columns, so they are kept
// until the 401st comes or the rows end, and only then is anything of the
// table drawn; the rest are drawn as they are read. A counting canvas reads
// no row: the page breaks follow from their number alone.
Status draw_table(PdfCanvas& canvas, const ReportTable& table, MinorDigits minor_digits, std::string_view currency) {
  const std::vector<TableCellText> header = header_texts(table);
  std::vector<ReportRow> sizing;
  std::optional<PdfTableLayout> layout;
  const auto start = [&] {
    layout = pdf_table_layout(table, sizing, minor_digits, currency, canvas.width(), canvas.metrics(true));
    if (table.title) {
      if (canvas.y - 41 < kLowestBaseline) canvas.new_page();
      canvas.y -= 19;
      canvas.draw_text(kPageMargin, canvas.y, *table.title, true, kTableTitleSize, kStrong);
      canvas.y -= 2;
    }
    // The header and at least two lines stay together.
    if (canvas.y - 3 * layout->row_height < kLowestBaseline) canvas.new_page();
    canvas.draw_table_header(*layout, header);
    for (const ReportRow& row : sizing) {
      draw_body_row(canvas, *layout, header, row_texts(table, row, minor_digits, currency), false);
    }
  };
  std::uint64_t body_rows = 0;
  if (canvas.recording()) {
    OV_TRY(table.for_each_row([&](const ReportRow& row) -> Status {
      ++body_rows;
      if (!layout && sizing.size() < kSizedRows) {
        sizing.push_back(row);
        return {};
      }
      if (!layout) start();
      draw_body_row(canvas, *layout, header, row_texts(table, row, minor_digits, currency), false);
      return {};
    }));
    if (!layout) start();
  } else {
    start();
    for (const std::uint64_t total = table.body_row_total(); body_rows < total; ++body_rows) {
      draw_body_row(canvas, *layout, header, {}, false);
    }
  }
  if (table.total) {
    draw_body_row(canvas, *layout, header, row_texts(table, *table.total, minor_digits, currency), true);
  }
  if (body_rows == 0) {
    canvas.y -= layout->row_height;
    canvas.draw_text(kPageMargin + 4, canvas.y + 4, "Kayıt yok", false, layout->font_size, kMuted);
  }
  if (table.note) {
    canvas.y -= 2;
    canvas.draw_paragraph(*table.note, kSmallSize);
  }
  canvas.y -= 8;
  return {};
}

// Title, info lines, stats, tables, notes and the chart sentence: everything but the footers.
Status lay_out_on(PdfCanvas& canvas, const ReportView& document, MinorDigits minor_digits) {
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
      const float x = std::max(kStatValueStart, kStatValueEnd - text_width(bold, value, kStatSize));
      canvas.draw_text(x, canvas.y, value, true, kStatSize, kStrong);
      if (stat.hint) canvas.draw_paragraph(*stat.hint, kSmallSize);
    }
    canvas.y -= 8;
  }

  for (const ReportTable& table : document.tables) OV_TRY(draw_table(canvas, table, minor_digits, document.currency));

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

PdfTableLayout pdf_table_layout(const ReportTable& table, MinorDigits minor_digits, std::string_view currency,
                                float page_width, const FontMetrics& bold) {
  const std::span<const ReportRow> sizing(table.rows.data(), std::min(table.rows.size(), kSizedRows));
  return pdf_table_layout(table, sizing, minor_digits, currency, page_width, bold);
}

PdfTableLayout pdf_table_layout(const ReportTable& table, std::span<const ReportRow> sizing_rows,
                                MinorDigits minor_digits, std::string_view currency, float page_width,
                                const FontMetrics& bold) {
  const std::size_t n = table.columns.size();
  PdfTableLayout layout;
  layout.font_size = n <= kLargeFontColumns ? 8.5f : 7.0f;
  layout.row_height = layout.font_size + 6;

  std::vector<float>& widths = layout.column_width;
  widths.reserve(n);
  for (const ReportColumn& column : table.columns) {
    widths.push_back(std::min(text_width(bold, column.label, layout.font_size), kLabelWidthCap));
  }
  const auto widen = [&](const ReportRow& row) {
    for (std::size_t i = 0; i < std::min(row.size(), n); ++i) {
      widths[i] = std::max(widths[i], text_width(bold, pdf_cell_text(row[i], minor_digits, currency), layout.font_size));
    }
  };
  for (const ReportRow& row : sizing_rows.first(std::min(sizing_rows.size(), kSizedRows))) widen(row);
  if (table.total) widen(*table.total);

  float fixed = 0;
  float flexible = 0;
  std::size_t text_columns = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (table.columns[i].kind == ColumnKind::Text) {
      flexible += widths[i];
      ++text_columns;
    } else {
      fixed += widths[i];
    }
  }
  const float available = page_width - 2 * kPageMargin - kColumnGap * static_cast<float>(n);
  const auto is_text = [&](std::size_t i) { return table.columns[i].kind == ColumnKind::Text; };
  if (n > 0) {
    if (available >= fixed + flexible) {
      const float spare = available - fixed - flexible;
      for (std::size_t i = 0; i < n; ++i) {
        if (text_columns > 0) {
          if (is_text(i)) widths[i] += spare / static_cast<float>(text_columns);
        } else {
          widths[i] += spare / static_cast<float>(n);
        }
      }
    } else if (fixed < 0.75f * available && flexible > 0) {
      const float scale = (available - fixed) / flexible;
      for (std::size_t i = 0; i < n; ++i) {
        if (is_text(i)) widths[i] *= scale;
      }
    } else if (fixed + flexible > 0) {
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

PdfPageSize pdf_page_size(const ReportView& document) {
  const bool landscape = std::ranges::any_of(
      document.tables, [](const ReportTable& table) { return table.columns.size() > kPortraitColumns; });
  return landscape ? PdfPageSize{kA4Long, kA4Short} : PdfPageSize{kA4Short, kA4Long};
}

Status lay_out_pdf_pages(const ReportView& document, MinorDigits minor_digits, const FontMetrics& regular,
                         const FontMetrics& bold, const std::function<void(PageOps&&)>& take) {
  const PdfPageSize size = pdf_page_size(document);
  PdfCanvas counting = PdfCanvas::counting(size.width, size.height, regular, bold);
  OV_TRY(lay_out_on(counting, document, minor_digits));
  counting.finish();
  const std::size_t count = counting.pages_closed();

  const std::string footer = fit_text(regular, "Orvanta · " + document.title + " · " + document.period, kSmallSize,
                                      size.width - 2 * kPageMargin - kFooterRightReserve);
  PdfCanvas canvas(size.width, size.height, regular, bold, [&](std::size_t n, PageOps&& page) {
    page.push_back(TextOp{kPageMargin, kFooterBaseline, Face::Regular, kSmallSize, kMuted, footer});
    const std::string number = "Sayfa " + std::to_string(n) + " / " + std::to_string(count);
    const float x = size.width - kPageMargin - text_width(regular, number, kSmallSize);
    page.push_back(TextOp{x, kFooterBaseline, Face::Regular, kSmallSize, kMuted, number});
    take(std::move(page));
  });
  OV_TRY(lay_out_on(canvas, document, minor_digits));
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
