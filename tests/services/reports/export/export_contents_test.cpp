// What the three writers put into a file for two documents of many rows,
// pinned by a digest of the file's contents: the CSV bytes, the XLSX cells
// with their values and styles, column widths and panes, and every drawing
// operation of the PDF pages. How a writer holds or receives its rows must
// not change a byte of what it writes: rows read while the file is written
// give the same file as rows held, are read once, and a failure while they
// are read fails the whole file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <span>

#include "export_fixture.h"
#include "services/reports/export/pdf.h"
#include "storage/backup/manifest.h"
#include "xlsx_reader.h"

namespace ov {
namespace {

using testing::column;
using testing::text_cell;

std::string digest(std::string_view text) {
  return sha256_hex(std::as_bytes(std::span<const char>(text.data(), text.size())));
}

// Texts that the writers quote, guard, shorten, escape or count apart.
const std::string kTexts[] = {"Market alışverişi 12",
                              "=HYPERLINK(\"x\")",
                              "-eksi ile başlayan",
                              "iki\r\nsatır",
                              "noktalı;virgül",
                              "tırnak \"içinde\" <b>&amp;</b>",
                              std::string(70, 'u'),
                              "  boşluklu  ",
                              "İğüşöç ₺ – …",
                              "+90 555",
                              "@ad",
                              "kısa"};

class Numbers {
 public:
  std::uint32_t next(std::uint32_t below) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % below;
  }

 private:
  std::uint32_t seed_ = 7;
};

ReportCell some_text(Numbers& numbers) {
  const std::uint32_t pick = numbers.next(16);
  if (pick >= std::size(kTexts)) return ReportCell::empty();
  return text_cell(kTexts[pick]);
}

ReportCell some_money(Numbers& numbers) {
  switch (numbers.next(40)) {
    case 0:
      return ReportCell::money(1'000'000'000'000'000);  // written as text
    case 1:
      return ReportCell::money(-5);
    case 2:
      return ReportCell::money(0);
    default:
      return ReportCell::money(static_cast<Amount>(numbers.next(5'000'000)) - 1'000'000);
  }
}

ReportCell some_date(std::size_t i) {
  char text[11];
  std::snprintf(text, sizeof text, "%04zu-%02zu-%02zu", 2020 + (i / 336) % 5, 1 + (i / 28) % 12, 1 + i % 28);
  return testing::date_cell(text);
}

// The record list as its report gives it: eleven columns, a bare table.
ReportView many_records(std::size_t rows) {
  ReportView view = testing::export_view("records", "İşlem dökümü");
  view.period = "Tüm zamanlar";
  view.stats = {{"Kayıt sayısı", ReportCell::number(std::to_string(rows)), std::nullopt, std::nullopt},
                {"Toplam gelir", ReportCell::money(123'456'789), Tone::Income, std::nullopt},
                {"Toplam gider", ReportCell::money(-98'765), Tone::Expense, std::nullopt}};
  ReportTable table;
  table.title = "Gelir ve gider kayıtları";
  table.columns = {column("Tarih", ColumnKind::Date), column("İşlem türü"), column("Tutar", ColumnKind::Money),
                   column("Kategori"), column("Alt kategori"), column("Hesap"), column("Kişi"),
                   column("Faaliyet"), column("Açıklama"), column("Para birimi"), column("Dövizli hesap kuru")};
  Numbers numbers;
  for (std::size_t i = 0; i < rows; ++i) {
    ReportRow row = {some_date(i), text_cell(numbers.next(3) == 0 ? "Gelir" : "Gider"), some_money(numbers)};
    for (int k = 0; k < 6; ++k) row.push_back(some_text(numbers));
    row.push_back(text_cell("TRY"));
    row.push_back(numbers.next(5) == 0 ? ReportCell::number("32,5 (USD)") : ReportCell::empty());
    table.rows.push_back(std::move(row));
  }
  table.row_count = rows;
  table.note = "Tutarlar defterin para birimindedir.";
  view.tables = {std::move(table)};
  view.notes = {"Bu rapor tahakkuk esaslıdır."};
  return view;
}

// Any other report: title and info, stats with hints, a long table with
// totals and a note, an empty one, notes and a chart.
ReportView many_rows_report(std::size_t rows) {
  ReportView view = testing::export_view("summary", "Gelir-gider özeti");
  view.subject = "Kasa; \"ana\"";
  view.stats = {{"Gelir", ReportCell::money(125'050), Tone::Income, "Dönem içi"},
                {"Pay", ReportCell::percent(-5), std::nullopt, std::nullopt},
                {"Adet", ReportCell::number("-3 kayıt"), std::nullopt, "=not"},
                {"İlk gün", testing::date_cell("2025-03-01"), std::nullopt, std::nullopt}};
  ReportTable table;
  table.title = "Hareketler";
  table.columns = {column("Tarih", ColumnKind::Date), column("Açıklama"), column("Tutar", ColumnKind::Money),
                   column("Pay", ColumnKind::Percent), column("Miktar", ColumnKind::Number)};
  Numbers numbers;
  for (std::size_t i = 0; i < rows; ++i) {
    table.rows.push_back({some_date(i), some_text(numbers), some_money(numbers),
                          ReportCell::percent(static_cast<std::int64_t>(numbers.next(2001)) - 1000),
                          ReportCell::number(std::to_string(numbers.next(100)) + ",5 kg")});
  }
  table.total = ReportRow{ReportCell::empty(), text_cell("Toplam"), ReportCell::money(-125'050),
                          ReportCell::percent(1000), ReportCell::number("12 kg")};
  table.row_count = rows;
  table.note = "Tablo notu: tutarlar TRY.";
  ReportTable empty;
  empty.title = "Boş";
  empty.columns = {column("Ad"), column("Tutar", ColumnKind::Money)};
  view.tables = {std::move(table), std::move(empty)};
  view.notes = {"Birinci not.", "İkinci not, biraz daha uzun bir cümle."};
  view.charts.push_back({ChartKind::Bars, "Aylar", {"Ocak"}, {{"Gelir", Tone::Income, {1}}}});
  return view;
}

std::string sheet_dump(const FileBytes& bytes, int number) {
  const testing::XlsxSheet sheet = testing::xlsx_sheet(bytes, number);
  std::string out;
  for (const auto& [ref, cell] : sheet.cells) {
    const testing::XlsxStyle& s = cell.style;
    out += ref + '|' + cell.type + '|' + cell.value + '|' + s.number_format + '|' + (s.bold ? "b" : "") +
           (s.italic ? "i" : "") + (s.wrap ? "w" : "") + '|' + s.font_size + '|' + s.horizontal + '\n';
  }
  for (const testing::XlsxColumn& c : sheet.columns) {
    out += "col " + std::to_string(c.first) + '-' + std::to_string(c.last) + ' ' + std::to_string(c.width) + '\n';
  }
  for (const auto& [tag, body] : testing::xml_elements(sheet.xml, "pane")) out += tag + '\n';
  return out;
}

std::string workbook_dump(const FileBytes& bytes) {
  std::string out;
  const std::string book = testing::zip_part(bytes, "xl/workbook.xml");
  const auto sheets = testing::xml_elements(book, "sheet");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    out += "sheet " + testing::xml_attribute(sheets[i].first, "name").value_or("") + '\n';
    out += sheet_dump(bytes, static_cast<int>(i) + 1);
  }
  return out;
}

std::string pages_dump(const export_detail::PdfPages& pages) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "size %.2f %.2f\n", pages.width, pages.height);
  out += line;
  for (const export_detail::PageOps& page : pages.pages) {
    out += "page\n";
    for (const export_detail::PageOp& op : page) {
      if (const auto* t = std::get_if<export_detail::TextOp>(&op)) {
        std::snprintf(line, sizeof line, "T %.3f %.3f %d %.2f %.2f %.2f %.2f ", t->x, t->y, static_cast<int>(t->face),
                      t->size, t->colour.red, t->colour.green, t->colour.blue);
        out += line + t->text + '\n';
      } else if (const auto* l = std::get_if<export_detail::LineOp>(&op)) {
        std::snprintf(line, sizeof line, "L %.3f %.3f %.3f %.3f %.2f\n", l->x1, l->y1, l->x2, l->y2, l->thickness);
        out += line;
      } else if (const auto* r = std::get_if<export_detail::RectOp>(&op)) {
        std::snprintf(line, sizeof line, "R %.3f %.3f %.3f %.3f\n", r->x, r->y, r->width, r->height);
        out += line;
      }
    }
  }
  return out;
}

class ExportContents : public testing::ExportTest {
 protected:
  std::string contents(const ReportView& view, ExportFormat format) {
    if (format == ExportFormat::Pdf) {
      const auto faces = export_detail::load_pdf_faces();
      if (!faces) throw std::runtime_error(faces.error().one_line());
      const auto pages = export_detail::lay_out_pdf(view, 2, (*faces)->regular, (*faces)->bold);
      if (!pages) throw std::runtime_error(pages.error().one_line());
      return pages_dump(*pages);
    }
    const auto bytes = render(view, format);
    if (!bytes) throw std::runtime_error(bytes.error().one_line());
    return format == ExportFormat::Csv ? testing::as_text(*bytes) : workbook_dump(*bytes);
  }
};

// The document with every table's rows handed over by a reader, as a
// document built for a file has them, and how often each reader ran.
struct StreamedCopy {
  ReportView view;
  std::shared_ptr<std::vector<int>> reads;
};

StreamedCopy streamed_copy(ReportView view, std::optional<std::uint64_t> claimed = std::nullopt,
                           std::optional<std::size_t> fail_after = std::nullopt) {
  auto reads = std::make_shared<std::vector<int>>(view.tables.size(), 0);
  for (std::size_t t = 0; t < view.tables.size(); ++t) {
    auto rows = std::make_shared<const std::vector<ReportRow>>(std::move(view.tables[t].rows));
    view.tables[t].rows.clear();
    view.tables[t].streamed =
        StreamedRows(claimed.value_or(rows->size()), [rows, reads, t, fail_after](const ReportRowSink& sink) -> Status {
          ++(*reads)[t];
          for (std::size_t i = 0; i < rows->size(); ++i) {
            if (fail_after && i == *fail_after) return fail(AppError::environment("disk_io_error"));
            OV_TRY(sink((*rows)[i]));
          }
          return {};
        });
  }
  return {std::move(view), reads};
}

const ExportFormat kFormats[] = {ExportFormat::Csv, ExportFormat::Xlsx, ExportFormat::Pdf};

TEST_F(ExportContents, EveryFormatWritesWhatItWroteBefore) {
  struct Case {
    const char* name;
    ReportView (*make)(std::size_t);
    std::size_t rows;
    ExportFormat format;
    std::string_view digest;
  };
  // Digests of the files the writers made while they were handed whole
  // documents, before any was written row by row; the PDF pages' since every
  // amount is sized from all rows, a long text no longer starves the other
  // columns and a table's title is drawn over its header band.
  const Case cases[] = {
      {"records csv", many_records, 2500, ExportFormat::Csv,
       "68436b5adce921e4ae987020641c8d86e858cc7394c7aaa57c7609943ea928b3"},
      {"records xlsx", many_records, 2500, ExportFormat::Xlsx,
       "c41795bb2ca5d2fe3054578cb88f8661d697f5e22a62f4345e17d8af8441c614"},
      {"records pdf", many_records, 2500, ExportFormat::Pdf,
       "30a2f1b7588a4dfb2b6c20dad1bc58cd3027bc671a2a809b3d61b6a848767873"},
      {"report csv", many_rows_report, 700, ExportFormat::Csv,
       "d334c6da15508bad94dca19c03260215a71b6f3d5a9d6c0e1d4e4aa06150bc29"},
      {"report xlsx", many_rows_report, 700, ExportFormat::Xlsx,
       "90785825eb04cb23e31d28981e977d65e752eb9eb9e7c95f1ab5ec86a5bfcba6"},
      {"report pdf", many_rows_report, 700, ExportFormat::Pdf,
       "f7e27b0829dcc31436365e6e3f798be02d0aedc493949b0f5f1a8e7bffd55890"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest(contents(c.make(c.rows), c.format)), c.digest) << c.name;
  }
}

TEST_F(ExportContents, StreamedRowsAreReadOncePerPassAndWriteWhatHeldRowsWrite) {
  const ReportView documents[] = {many_records(2500), many_rows_report(700)};
  for (const ReportView& held : documents) {
    for (const ExportFormat format : kFormats) {
      const StreamedCopy streamed = streamed_copy(held);
      const std::string name = held.kind + " " + std::string(export_format_word(format));
      EXPECT_EQ(digest(contents(streamed.view, format)), digest(contents(held, format))) << name;
      ASSERT_TRUE(render(streamed.view, format).has_value()) << name;
      // Once for the contents, once for the file; the PDF reads them twice
      // for each: to size its columns while it counts its pages, and to draw them.
      const int passes = format == ExportFormat::Pdf ? 2 : 1;
      for (const int reads : *streamed.reads) EXPECT_EQ(reads, 2 * passes) << name;
    }
  }
}

TEST_F(ExportContents, AFailureWhileTheRowsAreReadFailsTheWholeFile) {
  for (const ExportFormat format : kFormats) {
    // Past the 400 rows the PDF keeps to size its columns.
    const StreamedCopy streamed = streamed_copy(many_records(1000), std::nullopt, 600);
    const auto bytes = render(streamed.view, format);
    ASSERT_FALSE(bytes.has_value()) << export_format_word(format);
    EXPECT_EQ(bytes.error(), AppError::environment("disk_io_error")) << export_format_word(format);
  }
}

TEST_F(ExportContents, PdfRowsThatComeToAnotherPageCountThanCountedFail) {
  const auto faces = export_detail::load_pdf_faces();
  ASSERT_TRUE(faces.has_value());
  struct Case {
    std::size_t rows;
    std::uint64_t claimed;
    bool written;
  };
  // 2,500 rows fill far more pages than 100 would; the footers name the count.
  const Case cases[] = {{2500, 2500, true}, {2500, 100, false}, {100, 2500, false}};
  for (const Case& c : cases) {
    const StreamedCopy streamed = streamed_copy(many_records(c.rows), c.claimed);
    const auto pages = export_detail::lay_out_pdf(streamed.view, 2, (*faces)->regular, (*faces)->bold);
    EXPECT_EQ(pages.has_value(), c.written) << c.rows << " rows claimed as " << c.claimed;
    if (!c.written) {
      EXPECT_EQ(pages.error(), AppError::business_rule("export_failed"));
    }
    EXPECT_EQ(render(streamed.view, ExportFormat::Pdf).has_value(), c.written);
  }
}

}  // namespace
}  // namespace ov
