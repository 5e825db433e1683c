// The PDF layout of report documents (orientation, table sizing, page breaks
// with repeated headers, stats, notes, the chart sentence, footers) and the
// PDF file it is written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "export_fixture.h"
#include "services/reports/export/pdf.h"

namespace ov {
namespace {

using namespace export_detail;
using testing::column;
using testing::date_cell;
using testing::export_view;
using testing::text_cell;

std::vector<TextOp> texts_of(const PageOps& page) {
  std::vector<TextOp> texts;
  for (const PageOp& op : page) {
    if (const auto* text = std::get_if<TextOp>(&op)) texts.push_back(*text);
  }
  return texts;
}

std::size_t bands_on(const PageOps& page) {
  return static_cast<std::size_t>(
      std::ranges::count_if(page, [](const PageOp& op) { return std::holds_alternative<RectOp>(op); }));
}

const TextOp* find_text(const PdfPages& pages, std::string_view text, std::size_t* page_index = nullptr) {
  for (std::size_t p = 0; p < pages.pages.size(); ++p) {
    for (const PageOp& op : pages.pages[p]) {
      const auto* found = std::get_if<TextOp>(&op);
      if (found != nullptr && found->text == text) {
        if (page_index != nullptr) *page_index = p;
        return found;
      }
    }
  }
  return nullptr;
}

ReportTable table_of(std::size_t columns, std::size_t rows) {
  ReportTable table;
  for (std::size_t c = 0; c < columns; ++c) table.columns.push_back(column("Sütun " + std::to_string(c)));
  for (std::size_t r = 0; r < rows; ++r) {
    ReportRow row;
    for (std::size_t c = 0; c < columns; ++c) row.push_back(text_cell("satır " + std::to_string(r)));
    table.rows.push_back(std::move(row));
  }
  table.row_count = rows;
  return table;
}

class PdfLayout : public ::testing::Test {
 protected:
  PdfLayout() {
    const auto faces = load_pdf_faces();
    if (!faces) throw std::runtime_error(faces.error().one_line());
    faces_ = *faces;
  }
  PdfPages lay_out(const ReportView& view, MinorDigits digits = 2) const {
    auto pages = lay_out_pdf(view, digits, faces_->regular, faces_->bold);
    if (!pages) throw std::runtime_error(pages.error().one_line());
    return *pages;
  }
  const FontMetrics& regular() const { return faces_->regular; }
  const FontMetrics& bold() const { return faces_->bold; }

  const PdfFaces* faces_ = nullptr;
};

TEST_F(PdfLayout, SevenColumnsAnywhereTurnTheWholeDocumentLandscape) {
  ReportView view = export_view();
  view.tables = {table_of(6, 1), table_of(3, 1)};
  PdfPages pages = lay_out(view);
  EXPECT_FLOAT_EQ(pages.width, 595.28f);
  EXPECT_FLOAT_EQ(pages.height, 841.89f);
  view.tables.push_back(table_of(7, 1));
  pages = lay_out(view);
  EXPECT_FLOAT_EQ(pages.width, 841.89f);
  EXPECT_FLOAT_EQ(pages.height, 595.28f);
}

TEST_F(PdfLayout, TableFontAndRowHeightByColumnCount) {
  const std::tuple<std::size_t, float, float> cases[] = {{1, 8.5f, 14.5f}, {8, 8.5f, 14.5f}, {9, 7.0f, 13.0f}};
  for (const auto& [columns, size, height] : cases) {
    const PdfTableLayout layout = pdf_table_layout(table_of(columns, 2), 2, "TRY", kA4Long, bold());
    EXPECT_FLOAT_EQ(layout.font_size, size) << columns;
    EXPECT_FLOAT_EQ(layout.row_height, height) << columns;
    ASSERT_EQ(layout.column_x.size(), columns);
    EXPECT_FLOAT_EQ(layout.column_x[0], 36);
    for (std::size_t i = 1; i < columns; ++i) {
      EXPECT_FLOAT_EQ(layout.column_x[i], layout.column_x[i - 1] + layout.column_width[i - 1] + 8);
    }
  }
}

TEST_F(PdfLayout, ColumnWidthsShareOutSpareSpaceOrScale) {
  // Text columns take all the spare space; fixed columns keep their natural width.
  ReportTable table;
  table.columns = {column("Ad"), column("Tutar", ColumnKind::Money), column("Not")};
  table.rows = {{text_cell("Ali"), ReportCell::money(125050), text_cell("x")}};
  PdfTableLayout layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  const float money = text_width(bold(), "1.250,50 TRY", 8.5f);
  EXPECT_FLOAT_EQ(layout.column_width[1], money);
  EXPECT_NEAR(layout.column_width[0] + layout.column_width[1] + layout.column_width[2], kA4Short - 72 - 24, 0.01);
  const float natural_name = std::max(text_width(bold(), "Ad", 8.5f), text_width(bold(), "Ali", 8.5f));
  const float natural_note = std::max(text_width(bold(), "Not", 8.5f), text_width(bold(), "x", 8.5f));
  EXPECT_NEAR(layout.column_width[0] - natural_name, layout.column_width[2] - natural_note, 0.01);

  // Without text columns every column gets an equal share.
  table.columns = {column("Tutar", ColumnKind::Money), column("Pay", ColumnKind::Percent)};
  table.rows = {{ReportCell::money(125050), ReportCell::percent(205)}};
  layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  EXPECT_NEAR(layout.column_width[0] - money, layout.column_width[1] - text_width(bold(), "%20,5", 8.5f), 0.01);

  // Too wide: text columns shrink while the fixed ones fit in three quarters.
  const std::string long_text(300, 'W');
  table.columns = {column("Ad"), column("Tutar", ColumnKind::Money)};
  table.rows = {{text_cell(long_text), ReportCell::money(125050)}};
  layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  EXPECT_FLOAT_EQ(layout.column_width[1], money);
  EXPECT_NEAR(layout.column_width[0], kA4Short - 72 - 16 - money, 0.01);

  // Fixed columns alone too wide: everything scales.
  table.columns = {column("A", ColumnKind::Number), column("B")};
  table.rows = {{ReportCell::number(long_text), text_cell("b")}};
  layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  const float natural_a = text_width(bold(), long_text, 8.5f);
  const float natural_b = text_width(bold(), "B", 8.5f);
  const float scale = (kA4Short - 72 - 16) / (natural_a + natural_b);
  EXPECT_NEAR(layout.column_width[0], natural_a * scale, 0.01);
  EXPECT_NEAR(layout.column_width[1], natural_b * scale, 0.01);

  // A label counts at most 110 points.
  table.columns = {column(std::string(80, 'W'), ColumnKind::Date), column(std::string(80, 'W'), ColumnKind::Date)};
  table.rows.clear();
  layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  EXPECT_NEAR(layout.column_width[0], 110 + (kA4Short - 72 - 16 - 220) / 2, 0.01);
}

TEST_F(PdfLayout, OnlyTheFirst400RowsSizeTheColumns) {
  ReportTable table = table_of(2, 500);
  const ReportTable sized = table;
  const std::string long_text(200, 'W');
  table.rows[449][0] = text_cell(long_text);
  const PdfTableLayout layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  EXPECT_EQ(layout.column_width, pdf_table_layout(sized, 2, "TRY", kA4Short, bold()).column_width);

  ReportView view = export_view();
  view.tables = {table};
  const PdfPages pages = lay_out(view);
  const std::string fitted = fit_text(regular(), long_text, 8.5f, layout.column_width[0]);
  ASSERT_TRUE(fitted.ends_with("…"));
  EXPECT_NE(find_text(pages, fitted), nullptr);
  // The totals row does count.
  table.total = ReportRow{text_cell(long_text)};
  EXPECT_GT(pdf_table_layout(table, 2, "TRY", kA4Short, bold()).column_width[0], layout.column_width[0]);
}

// Every text drawn on any page.
std::set<std::string> drawn_texts(const PdfPages& pages) {
  std::set<std::string> texts;
  for (const PageOps& page : pages.pages) {
    for (const TextOp& text : texts_of(page)) texts.insert(text.text);
  }
  return texts;
}

TEST_F(PdfLayout, DatesAmountsAndShortTextsAreDrawnWholeAndOnlyALongTextIsCut) {
  const std::string description(400, 'a');
  const std::string long_text = "Uzun bir metin " + std::string(285, 'x');
  struct Case {
    const char* name;
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;
    std::set<std::string> cut;  // the cell texts drawn shortened; every other label and cell is drawn whole
  };
  std::vector<ReportRow> small_then_large;
  for (int i = 0; i < 410; ++i) {
    small_then_large.push_back({date_cell("2025-01-02"), text_cell("Market " + std::to_string(i)),
                                ReportCell::money(i < 400 ? 100 : 123456789)});
  }
  const std::vector<ReportColumn> records = {
      column("Tarih", ColumnKind::Date), column("İşlem türü"), column("Tutar", ColumnKind::Money),
      column("Kategori"),               column("Hesap"),       column("Açıklama")};
  std::vector<ReportRow> ordinary;
  for (int i = 0; i < 40; ++i) {
    ordinary.push_back({date_cell("2025-03-05"), text_cell("Gider"), ReportCell::money(-1'596'857 - i),
                        text_cell("Elektrik, su ve doğalgaz"), text_cell("Ziraat Bankası vadesiz"),
                        text_cell("Su faturası " + std::to_string(i))});
  }
  std::vector<ReportRow> with_description = ordinary;
  with_description[3][5] = text_cell(description);
  std::vector<ReportRow> all_long;
  for (int i = 0; i < 5; ++i) {
    all_long.push_back({ReportCell::money(10'989'330), text_cell(long_text + "1"), text_cell(long_text + "2"),
                        ReportCell::number(std::to_string(i) + " kayıt")});
  }
  const Case cases[] = {
      {"400 rows of 1,00 TRY, then 1.234.567,89 TRY",
       {column("Tarih", ColumnKind::Date), column("Açıklama"), column("Tutar", ColumnKind::Money)},
       small_then_large,
       {}},
      {"a 400-character description in the first 400 rows", records, with_description, {description}},
      {"only short columns", records, ordinary, {}},
      {"only long texts",
       {column("Tutar", ColumnKind::Money), column("Açıklama"), column("Not"), column("Adet", ColumnKind::Number)},
       all_long,
       {long_text + "1", long_text + "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportView view = export_view();
    ReportTable table;
    table.columns = c.columns;
    table.rows = c.rows;
    table.row_count = c.rows.size();
    view.tables = {table};
    const std::set<std::string> drawn = drawn_texts(lay_out(view));
    std::set<std::string> not_whole;
    for (const ReportColumn& label : c.columns) {
      if (!drawn.contains(label.label)) not_whole.insert(label.label);
    }
    for (const ReportRow& row : c.rows) {
      for (const ReportCell& cell : row) {
        const std::string text = pdf_cell_text(cell, 2, "TRY");
        if (!c.cut.contains(text) && !drawn.contains(text)) not_whole.insert(text);
      }
    }
    EXPECT_EQ(not_whole, std::set<std::string>{});
    for (const std::string& text : c.cut) {
      EXPECT_FALSE(drawn.contains(text));
      // Cut, yet showing its start.
      const auto shortened = std::ranges::find_if(
          drawn, [&](const std::string& d) { return d.ends_with("…") && text.starts_with(d.substr(0, 12)); });
      EXPECT_NE(shortened, drawn.end()) << text.substr(0, 20);
    }
  }
}

TEST_F(PdfLayout, ATableWithoutRowsShowsItsHeaderAndKayitYok) {
  ReportView view = export_view();
  ReportTable table;
  table.title = "Boş tablo";
  table.columns = {column("Ad"), column("Tutar", ColumnKind::Money)};
  table.total = ReportRow{text_cell("Toplam"), ReportCell::money(0)};
  view.tables = {table};
  const PdfPages pages = lay_out(view);
  ASSERT_EQ(pages.pages.size(), 1u);
  EXPECT_EQ(bands_on(pages.pages[0]), 1u);
  const TextOp* title = find_text(pages, "Boş tablo");
  const TextOp* label = find_text(pages, "Ad");
  const TextOp* total = find_text(pages, "Toplam");
  const TextOp* none = find_text(pages, "Kayıt yok");
  ASSERT_TRUE(title && label && total && none);
  EXPECT_EQ(title->face, Face::Bold);
  EXPECT_FLOAT_EQ(title->size, 11);
  EXPECT_EQ(label->face, Face::Bold);
  EXPECT_EQ(total->face, Face::Bold);
  EXPECT_FLOAT_EQ(none->x, 40);
  EXPECT_FLOAT_EQ(none->y, total->y - 14.5f);
  EXPECT_EQ(none->colour, kMuted);
  EXPECT_FLOAT_EQ(none->size, 8.5f);
  // The money label is right-aligned on its column's right edge.
  const PdfTableLayout layout = pdf_table_layout(table, 2, "TRY", kA4Short, bold());
  const TextOp* money_label = find_text(pages, "Tutar");
  ASSERT_NE(money_label, nullptr);
  EXPECT_NEAR(money_label->x + text_width(bold(), "Tutar", 8.5f), layout.column_x[1] + 4 + layout.column_width[1],
              0.01);
}

TEST_F(PdfLayout, LongTablesRepeatTheirHeaderOnEveryPage) {
  ReportView view = export_view();
  view.tables = {table_of(3, 150)};
  const PdfPages pages = lay_out(view);
  ASSERT_GE(pages.pages.size(), 3u);
  for (const PageOps& page : pages.pages) {
    EXPECT_EQ(bands_on(page), 1u);
    const auto texts = texts_of(page);
    EXPECT_EQ(std::ranges::count_if(texts, [](const TextOp& t) { return t.text == "Sütun 0"; }), 1);
    for (const TextOp& text : texts) {
      // Rows sit on or above the lowest line; only the footer is below it.
      if (text.y != 22) {
        EXPECT_GE(text.y, 54 + 4) << text.text;
      }
    }
  }
  for (int r = 0; r < 150; ++r) EXPECT_NE(find_text(pages, "satır " + std::to_string(r)), nullptr) << r;
  // A continued page starts its header band right under the top margin.
  const auto* band = std::get_if<RectOp>(&pages.pages[1][0]);
  ASSERT_NE(band, nullptr);
  EXPECT_FLOAT_EQ(band->y, kA4Long - 36 - 14.5f);
}

// With no table title, 46 stats leave the table 85.89 points up: less than
// three rows above the lowest baseline. 45 stats leave it 99.89 points up.
TEST_F(PdfLayout, ATableThatWouldStartTooLowMovesToTheNextPageWhole) {
  for (const int stats : {45, 46}) {
    ReportView view = export_view();
    for (int i = 0; i < stats; ++i) view.stats.push_back({"s", ReportCell::money(i), std::nullopt, std::nullopt});
    view.tables = {table_of(2, 1)};
    const PdfPages pages = lay_out(view);
    std::size_t page = 0;
    ASSERT_NE(find_text(pages, "Sütun 0", &page), nullptr);
    EXPECT_EQ(page, stats == 46 ? 1u : 0u) << stats;
    EXPECT_EQ(pages.pages.size(), stats == 46 ? 2u : 1u);
  }
}

TEST_F(PdfLayout, StatValuesEndAt296UnlessTooWide) {
  ReportView view = export_view();
  view.stats.push_back({"Net", ReportCell::money(-125050), Tone::Expense, std::nullopt});
  const std::string wide = "Çok uzun bir değer metni, 110 noktadan çok daha geniş";
  view.stats.push_back({"Uzun", text_cell(wide), std::nullopt, "Bir açıklama"});
  const PdfPages pages = lay_out(view);
  const TextOp* money = find_text(pages, "-1.250,50 TRY");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->face, Face::Bold);
  EXPECT_NEAR(money->x + text_width(bold(), money->text, 10), 296, 0.01);
  const TextOp* long_value = find_text(pages, wide);
  ASSERT_NE(long_value, nullptr);
  EXPECT_GT(text_width(bold(), wide, 10), 110);
  EXPECT_FLOAT_EQ(long_value->x, 186);
  const TextOp* hint = find_text(pages, "Bir açıklama");
  ASSERT_NE(hint, nullptr);
  EXPECT_FLOAT_EQ(hint->size, 7.5f);
  EXPECT_FLOAT_EQ(hint->y, long_value->y - 10.5f);
  const TextOp* label = find_text(pages, "Net");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->colour, kMuted);
}

TEST_F(PdfLayout, AStatValueKeepsAGapAfterItsLabelOrGoesOnTheNextLine) {
  struct Case {
    std::string label;
    ReportCell value;
    std::string value_text;
    bool next_line;
  };
  const Case cases[] = {
      {"Net varlık", ReportCell::money(125050), "1.250,50 TRY", false},
      {"Hesaplanabilen net varlık (eksik)", ReportCell::money(12'358'024'710'966'696),
       "123.580.247.109.666,96 TRY", false},
      {"Dahil edilmeyen varlıklarla birlikte hesaplanamayan net varlık ve borçlar, " + std::string(40, 'x'),
       ReportCell::money(12'358'024'710'966'696), "123.580.247.109.666,96 TRY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReportView view = export_view();
    view.stats = {{c.label, c.value, std::nullopt, std::nullopt},
                  {"Sonraki", ReportCell::money(0), std::nullopt, std::nullopt}};
    const PdfPages pages = lay_out(view);
    const TextOp* label = find_text(pages, c.label);
    const TextOp* value = find_text(pages, c.value_text);
    const TextOp* next = find_text(pages, "Sonraki");
    ASSERT_TRUE(label && value && next);
    const float value_width = text_width(bold(), c.value_text, 10);
    if (c.next_line) {
      EXPECT_FLOAT_EQ(value->y, label->y - 14);
      EXPECT_FLOAT_EQ(value->x, std::max(186.0f, 296 - value_width));
    } else {
      EXPECT_FLOAT_EQ(value->y, label->y);
      EXPECT_GE(value->x, label->x + text_width(regular(), c.label, 10) + 8);
      EXPECT_LE(value->x + value_width, kA4Short - 36);
    }
    // A short pair keeps its place: the value ends at 296.
    if (c.value_text == "1.250,50 TRY") {
      EXPECT_NEAR(value->x + value_width, 296, 0.01);
    }
    EXPECT_FLOAT_EQ(next->y, value->y - 14);
  }
}

TEST_F(PdfLayout, HeadInfoLinesNotesAndTheChartSentence) {
  ReportView view = export_view();
  view.subject = "Kasa";
  const std::string long_note = std::string(400, 'a').insert(200, " ");
  view.notes = {long_note, "İkinci not"};
  PdfPages pages = lay_out(view);
  const TextOp* title = find_text(pages, view.title);
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(title->y, kA4Long - 52);
  EXPECT_FLOAT_EQ(title->size, 16);
  const TextOp* subject = find_text(pages, "Seçim: Kasa");
  ASSERT_NE(subject, nullptr);
  EXPECT_FLOAT_EQ(subject->y, kA4Long - 52 - 4 - 24);
  EXPECT_FLOAT_EQ(subject->size, 9);
  // The long note wraps onto two lines 11 points apart; the next note is 3 more down.
  const auto texts = texts_of(pages.pages[0]);
  std::vector<TextOp> notes;
  std::ranges::copy_if(texts, std::back_inserter(notes), [](const TextOp& t) { return t.size == 8; });
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_FLOAT_EQ(notes[0].y - notes[1].y, 11);
  EXPECT_FLOAT_EQ(notes[1].y - notes[2].y, 14);
  EXPECT_EQ(find_text(pages, std::string(kChartSentence)), nullptr);

  view.charts.push_back({ChartKind::Share, "Pay", {"a"}, {{"s", Tone::Neutral, {1}}}});
  pages = lay_out(view);
  const auto with_chart = texts_of(pages.pages.back());
  ASSERT_GE(with_chart.size(), 3u);
  // Content ends with the sentence; the two footer texts follow it.
  EXPECT_EQ(with_chart[with_chart.size() - 3].text, kChartSentence);
  EXPECT_FLOAT_EQ(with_chart[with_chart.size() - 3].size, 7.5f);
}

TEST_F(PdfLayout, EveryPageHasItsFooterWithTheCountOfPages) {
  ReportView view = export_view("summary", "Gelir gider özeti " + std::string(150, 'x'));
  view.tables = {table_of(2, 120)};
  const PdfPages pages = lay_out(view);
  ASSERT_EQ(pages.pages.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    const auto texts = texts_of(pages.pages[n]);
    ASSERT_GE(texts.size(), 2u);
    const TextOp& left = texts[texts.size() - 2];
    const TextOp& right = texts.back();
    EXPECT_EQ(right.text, "Sayfa " + std::to_string(n + 1) + " / 3");
    EXPECT_FLOAT_EQ(right.y, 22);
    EXPECT_NEAR(right.x + text_width(regular(), right.text, 7.5f), kA4Short - 36, 0.01);
    EXPECT_TRUE(left.text.starts_with("Orvanta · Gelir gider özeti xxx")) << left.text;
    EXPECT_TRUE(left.text.ends_with("…")) << left.text;
    EXPECT_LE(text_width(regular(), left.text, 7.5f), kA4Short - 72 - 80);
    EXPECT_FLOAT_EQ(left.x, 36);
    EXPECT_EQ(left.colour, kMuted);
  }
  ReportView short_title = export_view();
  const PdfPages one = lay_out(short_title);
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_NE(find_text(one, "Orvanta · Gelir-gider özeti · 01.03.2025 – 31.03.2025"), nullptr);
  EXPECT_NE(find_text(one, "Sayfa 1 / 1"), nullptr);
}

TEST_F(PdfLayout, CellTextsOnThePage) {
  struct Case {
    ReportCell cell;
    std::string expected;
  };
  const Case cases[] = {
      {ReportCell::empty(), ""},
      {text_cell("=a;b"), "=a;b"},
      {ReportCell::number("-12,5"), "-12,5"},
      {ReportCell::money(125050), "1.250,50 TRY"},
      {ReportCell::money(-5), "-0,05 TRY"},
      {date_cell("2025-03-05"), "05.03.2025"},
      {ReportCell::percent(205), "%20,5"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_cell_text(c.cell, 2, "TRY"), c.expected);
}

std::size_t count_pages(const std::string& pdf) {
  std::size_t count = 0;
  const std::string_view marker = "/Type /Page";
  for (std::size_t at = pdf.find(marker); at != std::string::npos; at = pdf.find(marker, at + 1)) {
    if (pdf[at + marker.size()] != 's') ++count;
  }
  return count;
}

class PdfExport : public testing::ExportTest {};

TEST_F(PdfExport, WritesAPdfWithOnePagePerLaidOutPageAndEmbeddedFonts) {
  ReportView view = export_view();
  view.stats.push_back({"Net", ReportCell::money(-125050), std::nullopt, std::nullopt});
  ReportTable table = table_of(3, 200);
  table.columns[1].kind = ColumnKind::Money;
  for (ReportRow& row : table.rows) row[1] = ReportCell::money(123456);
  view.tables = {table};
  view.notes = {"Not: İğüşöç ₺ – …"};
  const auto bytes = render(view, ExportFormat::Pdf);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().one_line();
  const std::string pdf = testing::as_text(*bytes);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);

  const auto faces = load_pdf_faces();
  ASSERT_TRUE(faces.has_value());
  const std::size_t laid_out = lay_out_pdf(view, 2, (*faces)->regular, (*faces)->bold).value().pages.size();
  EXPECT_GE(laid_out, 4u);
  EXPECT_EQ(count_pages(pdf), laid_out);
}

// The font dictionaries of a PDF as cairo writes them, uncompressed: the
// /FontName of every descriptor and whether it carries the face's data.
std::vector<std::pair<std::string, bool>> embedded_fonts(const std::string& pdf) {
  std::vector<std::pair<std::string, bool>> fonts;
  for (std::size_t at = pdf.find("/FontDescriptor"); at != std::string::npos; at = pdf.find("/FontDescriptor", at + 1)) {
    const std::size_t end = pdf.find(">>", at);
    const std::string dictionary = pdf.substr(at, end - at);
    const std::size_t name = dictionary.find("/FontName /");
    if (name == std::string::npos) continue;  // a reference to the descriptor, not the descriptor
    const std::size_t from = name + 11;
    const std::string font = dictionary.substr(from, dictionary.find_first_of(" \r\n/", from) - from);
    fonts.emplace_back(font, dictionary.find("/FontFile2") != std::string::npos);
  }
  return fonts;
}

TEST_F(PdfExport, EmbedsNotoSansRegularAndBoldAsSubsets) {
  ReportView view = export_view();
  view.stats.push_back({"Net", ReportCell::money(-125050), std::nullopt, std::nullopt});
  view.tables = {table_of(2, 3)};
  const auto bytes = render(view, ExportFormat::Pdf);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().one_line();
  auto fonts = embedded_fonts(testing::as_text(*bytes));
  // cairo may split one face into several subsets; every one is embedded.
  ASSERT_GE(fonts.size(), 2u);
  std::vector<std::string> names;
  for (const auto& [font, embedded] : fonts) {
    EXPECT_TRUE(embedded) << font;
    // A subset is named by six capital letters, a plus and the face's PostScript name.
    ASSERT_GT(font.size(), 7u);
    EXPECT_EQ(font[6], '+') << font;
    EXPECT_TRUE(std::all_of(font.begin(), font.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) << font;
    names.push_back(font.substr(7));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NotoSans-Bold", "NotoSans-Regular"}));
}

TEST_F(PdfExport, ALandscapeDocumentHasLandscapePages) {
  ReportView view = export_view();
  view.tables = {table_of(9, 3)};
  const auto bytes = render(view, ExportFormat::Pdf);
  ASSERT_TRUE(bytes.has_value());
  const std::string pdf = testing::as_text(*bytes);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 841.89"), std::string::npos);
  EXPECT_EQ(count_pages(pdf), 1u);
}

TEST_F(PdfExport, MalformedTextIsDrawnWithReplacementCharacters) {
  ReportView view = export_view("summary", "Bozuk \xC3 başlık");
  view.notes = {"bozuk \xFF\xFE not"};
  const auto bytes = render(view, ExportFormat::Pdf);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().one_line();
  EXPECT_TRUE(testing::as_text(*bytes).starts_with("%PDF-"));
}

}  // namespace
}  // namespace ov
