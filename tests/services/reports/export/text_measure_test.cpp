// Text widths, shortening with an ellipsis, paragraph wrapping and the table
// row primitives of the PDF canvas, on a small made-up face whose widths are
// easy to add up, and the metrics of the embedded faces.
#include <gtest/gtest.h>

#include "services/reports/export/embedded_fonts.h"
#include "services/reports/export/pdf_canvas.h"
#include "services/reports/export/text_measure.h"

namespace ov {
namespace {

using namespace export_detail;

// a 500 units, b 1000, … 1000, z a glyph without advance, blank 250; 1000 per em.
FontMetrics made_up_face(std::uint32_t units_per_em = 1000) {
  FontMetrics face;
  face.units_per_em = units_per_em;
  face.advances = {0, 500, 1000, 1000, 0, 250};
  face.glyphs = {{U'a', 1}, {U'b', 2}, {U'\u2026', 3}, {U'z', 4}, {U' ', 5}};
  return face;
}

std::vector<TextOp> texts_of(const PageOps& page) {
  std::vector<TextOp> texts;
  for (const PageOp& op : page) {
    if (const auto* text = std::get_if<TextOp>(&op)) texts.push_back(*text);
  }
  return texts;
}

TEST(TextWidth, SumsAdvancesAndCountsMissingGlyphsAs600Units) {
  const FontMetrics face = made_up_face();
  struct Case {
    std::string text;
    float expected;
  };
  const Case cases[] = {
      {"", 0},      {"a", 5},     {"ab", 15},    {"ç", 6},  {"çğü", 18},
      {"z", 6},     {"aç", 11},   {"\xFF", 6},   {"a a", 12.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(text_width(face, c.text, 10), c.expected) << c.text;
  EXPECT_FLOAT_EQ(text_width(face, "ab", 7.5f), 11.25f);
  EXPECT_FLOAT_EQ(text_width(made_up_face(2048), "ç", 10), 6000.0f / 2048);
  EXPECT_FLOAT_EQ(text_width(made_up_face(0), "a", 10), 5000);
}

TEST(TextWidth, AnArrowTheFaceLacksIsMeasuredAndDrawnAsTheMarkThatStandsInForIt) {
  FontMetrics with_mark = made_up_face();
  with_mark.glyphs.emplace(U'\u203A', 1);  // "›", 500 units
  EXPECT_FLOAT_EQ(text_width(with_mark, "↳", 10), 5);
  EXPECT_EQ(with_mark.glyph_of(U'\u21B3'), 1u);
  EXPECT_EQ(with_mark.drawn_text("   ↳ ab"), "   › ab");
  // A face without the mark draws the missing shape, measured as such.
  EXPECT_FLOAT_EQ(text_width(made_up_face(), "↳", 10), 6);
  EXPECT_EQ(made_up_face().drawn_text("↳"), "↳");
}

TEST(FitText, KeepsWhatFitsAndShortensTheRestWithAnEllipsis) {
  const FontMetrics face = made_up_face();
  struct Case {
    std::string text;
    float max_width;
    std::string expected;
  };
  const Case cases[] = {
      {"aaaa", 20, "aaaa"},            // exactly as wide as the limit
      {"aaaa", 19.99f, "a…"},          // a hair narrower: "aa…" is 20
      {"abab", 25, "ab…"},             // the shortened text may fill the limit exactly
      {"aaaa", 1, "…"},                // not even one character fits
      {"", 0, ""},
      {"ççç", 17, "ç…"},               // characters, not bytes
      {"a\xFF" "aaaaa", 22, "a\xEF\xBF\xBD…"},  // a malformed byte is not copied through
  };
  for (const Case& c : cases) EXPECT_EQ(fit_text(face, c.text, 10, c.max_width), c.expected) << c.text;
}

TEST(EmbeddedFaces, AreReadableTrueTypeWithUnicodeMaps) {
  for (const std::string_view bytes : {embedded::pdf_font_regular(), embedded::pdf_font_bold()}) {
    const auto face = read_font_metrics(bytes);
    ASSERT_TRUE(face.has_value());
    EXPECT_GT(face->units_per_em, 0u);
    for (const char32_t c : {U'A', U'ş', U'İ', U'ğ', U'…', U'–', U'·', U'₺'}) {
      EXPECT_NE(face->glyph_of(c), 0u) << static_cast<std::uint32_t>(c);
      EXPECT_NE(face->advance_of(c), kMissingAdvanceUnits);
    }
    EXPECT_GT(text_width(*face, "Gelir-gider özeti", 10), 50);
  }
  const auto regular = read_font_metrics(embedded::pdf_font_regular());
  const auto bold = read_font_metrics(embedded::pdf_font_bold());
  // Noto Sans 2.015: 1000 units per em, and these advances in its tables.
  struct Advance {
    char32_t c;
    std::uint32_t regular, bold;
  };
  const Advance advances[] = {{U'A', 639, 692}, {U' ', 260, 260}, {U'ş', 479, 502}, {U'0', 572, 572},
                              {U'₺', 572, 572}, {U'…', 791, 855}, {U'W', 930, 967}, {U'i', 258, 299}};
  EXPECT_EQ(regular->units_per_em, 1000u);
  EXPECT_EQ(bold->units_per_em, 1000u);
  for (const Advance& a : advances) {
    EXPECT_EQ(regular->advance_of(a.c), a.regular) << static_cast<std::uint32_t>(a.c);
    EXPECT_EQ(bold->advance_of(a.c), a.bold) << static_cast<std::uint32_t>(a.c);
  }
  EXPECT_FLOAT_EQ(text_width(*regular, "Ai", 10), 8.97f);
  EXPECT_GT(text_width(*bold, "Toplam gelir", 10), text_width(*regular, "Toplam gelir", 10));

  for (const std::string_view junk : {std::string_view(), std::string_view("not a font at all")}) {
    const auto face = read_font_metrics(junk);
    ASSERT_FALSE(face.has_value());
    EXPECT_EQ(face.error(), AppError::business_rule("export_failed"));
  }
}

class Canvas : public ::testing::Test {
 protected:
  FontMetrics regular_ = made_up_face();
  FontMetrics bold_ = made_up_face();
  PdfCanvas canvas_{kA4Short, kA4Long, regular_, bold_};
};

TEST_F(Canvas, EmptyTextsDrawNothingAndTextNeverMovesY) {
  const float y = canvas_.y;
  canvas_.draw_text(36, 100, "", false, 10, kStrong);
  canvas_.draw_text(36, 100, "a", true, 10, kStrong);
  EXPECT_EQ(canvas_.y, y);
  const auto pages = canvas_.finish();
  ASSERT_EQ(pages.size(), 1u);
  const auto texts = texts_of(pages[0]);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].face, Face::Bold);
  EXPECT_EQ(texts[0].colour, kStrong);
}

TEST_F(Canvas, ParagraphsWrapAtTheMarginsAndMoveDownSizePlusThree) {
  canvas_.y = 500;
  const std::string word(10, 'b');  // 100 points at size 10
  std::string text = "  ";
  for (int i = 0; i < 6; ++i) text += word + (i % 2 ? "\n\t" : "   ");
  canvas_.draw_paragraph(text, 10);
  EXPECT_FLOAT_EQ(canvas_.y, 474);
  const auto texts = texts_of(canvas_.finish()[0]);
  ASSERT_EQ(texts.size(), 2u);
  // Five words and four blanks are 510 points, within the 523.28 between the margins.
  EXPECT_EQ(texts[0].text, word + " " + word + " " + word + " " + word + " " + word);
  EXPECT_EQ(texts[1].text, word);
  EXPECT_FLOAT_EQ(texts[0].y, 487);
  EXPECT_FLOAT_EQ(texts[1].y, 474);
  EXPECT_FLOAT_EQ(texts[0].x, 36);
  EXPECT_EQ(texts[0].colour, kMuted);
  EXPECT_EQ(texts[0].face, Face::Regular);
}

TEST_F(Canvas, AWordWiderThanThePageStandsAloneUncut) {
  canvas_.y = 500;
  const std::string word(200, 'b');
  canvas_.draw_paragraph("a " + word + " a", 8);
  const auto texts = texts_of(canvas_.finish()[0]);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, word);
}

TEST_F(Canvas, AParagraphJustAboveTheLowestBaselineStartsANewPage) {
  canvas_.y = 56;
  canvas_.draw_paragraph("a", 8);
  const auto pages = canvas_.finish();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].empty());
  const auto texts = texts_of(pages[1]);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_FLOAT_EQ(texts[0].y, kA4Long - 36 - 11);
}

TEST_F(Canvas, AParagraphWithoutWordsDrawsNothing) {
  canvas_.y = 300;
  canvas_.draw_paragraph(" \t\u00A0\n", 8);
  canvas_.draw_paragraph("", 8);
  EXPECT_EQ(canvas_.y, 300);
  EXPECT_TRUE(canvas_.finish()[0].empty());
}

TEST_F(Canvas, TableRowsAlignShortenAndSkipMissingCells) {
  PdfTableLayout layout;
  layout.font_size = 10;
  layout.row_height = 16;
  layout.column_x = {36, 71, 110};
  layout.column_width = {27, 31, 40};
  canvas_.y = 400;
  // Right-aligned and shortened: "ab…" is 25 wide and still ends at 36 + 4 + 27.
  canvas_.draw_table_row(layout, {{"abab", true}, {"", false}, {"ab", false}, {"extra", false}}, false);
  EXPECT_FLOAT_EQ(canvas_.y, 384);
  canvas_.draw_table_header(layout, {{"a", false}, {"b", true}});
  const auto page = canvas_.finish()[0];
  const auto texts = texts_of(page);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "ab…");
  EXPECT_FLOAT_EQ(texts[0].x + text_width(regular_, texts[0].text, 10), 36 + 4 + 27);
  EXPECT_FLOAT_EQ(texts[0].y, 388);
  EXPECT_EQ(texts[1].text, "ab");
  EXPECT_FLOAT_EQ(texts[1].x, 114);
  EXPECT_EQ(texts[1].face, Face::Regular);
  // The header: a band over the whole content width, then bold labels.
  const auto* band = std::get_if<RectOp>(&page[2]);
  ASSERT_NE(band, nullptr);
  EXPECT_FLOAT_EQ(band->x, 36);
  EXPECT_FLOAT_EQ(band->y, 368);
  EXPECT_FLOAT_EQ(band->width, kA4Short - 72);
  EXPECT_FLOAT_EQ(band->height, 16);
  EXPECT_EQ(band->colour, kBand);
  EXPECT_EQ(texts[2].face, Face::Bold);
  EXPECT_FLOAT_EQ(texts[2].y, 372);
  EXPECT_FLOAT_EQ(texts[3].x, 71 + 4 + 31 - 10);
  EXPECT_FLOAT_EQ(canvas_.y, 368);
}

TEST_F(Canvas, RulesSpanTheContentWidth) {
  canvas_.draw_rule(120);
  const auto page = canvas_.finish()[0];
  ASSERT_EQ(page.size(), 1u);
  const auto& rule = std::get<LineOp>(page[0]);
  EXPECT_FLOAT_EQ(rule.x1, 36);
  EXPECT_FLOAT_EQ(rule.x2, kA4Short - 36);
  EXPECT_FLOAT_EQ(rule.y1, 120);
  EXPECT_FLOAT_EQ(rule.y2, 120);
  EXPECT_FLOAT_EQ(rule.thickness, 0.5f);
  EXPECT_EQ(rule.colour, kRule);
}

}  // namespace
}  // namespace ov
