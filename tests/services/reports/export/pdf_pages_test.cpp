// What the PDF pages of every report kind show, on a book with activities,
// a job for a customer and records: every character drawn has a glyph in
// the face it is drawn in, no column label is cut while the page has room
// for it, a stat's value keeps its distance from its label, and no header
// band covers the descenders of a table's title.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "core/unicode_text.h"
#include "services/reports/export/pdf.h"
#include "services/reports/work_report_fixture.h"

namespace ov {
namespace {

using namespace export_detail;
using testing::report_request;

constexpr std::array<std::string_view, 20> kKinds = {
    "summary", "income",  "expense",   "categories", "accounts", "cashflow", "records",
    "debts",   "party",   "loans",     "cards",      "budget",   "recurring", "activities",
    "assets",  "farm",    "livestock", "branches",   "channels", "jobs"};

// How far below its baseline a table title's letters reach (y, g, ç, ş).
constexpr float kTitleDescent = 0.25f * 11;

std::string code_point(char32_t c) {
  std::string text;
  append_utf8(text, c);
  char number[16];
  std::snprintf(number, sizeof number, " U+%04X", static_cast<unsigned>(c));
  return text + number;
}

class ReportPdfPages : public testing::WorkReportTest {
 protected:
  void SetUp() override {
    const auto faces = load_pdf_faces();
    ASSERT_TRUE(faces.has_value());
    faces_ = *faces;
    const std::int64_t customer = party("Ayşe Hanım");
    const std::int64_t field = activity("FIELD", "Tarla A");
    const std::int64_t wheat = activity("SEASON", "Buğday", [&](auto& in) {
      in.parent_id = field;
      in.season = "2025";
    });
    const std::int64_t job = activity("JOB", "Banyo tadilatı", [&](auto& in) {
      in.party_id = customer;
      in.agreed = "20.000,00";
    });
    earn(wheat, "2025-03-03", 9'000'000);
    spend(field, "2025-03-01", 1'000'000);
    earn(job, "2025-04-10", 500'000);
    spend(job, "2025-04-11", 120'000);
    earn(std::nullopt, "2025-05-01", 4'500'000);
    spend(std::nullopt, "2025-05-02", 85'050);
    request_party_ = customer;
  }

  PdfPages pages_of(std::string_view kind) {
    ReportRequest request = report_request(kind, "2025-01-01", "2025-12-31");
    if (kind == "party") request.party_id = request_party_;
    if (kind == "accounts" || kind == "cards") request.account_id = kind == "cards" ? book_.card.id : book_.cash.id;
    const auto view = build(request, false);
    if (!view) throw std::runtime_error(std::string(kind) + ": " + view.error().one_line());
    auto laid_out = lay_out_pdf(*view, 2, faces_->regular, faces_->bold);
    if (!laid_out) throw std::runtime_error(std::string(kind) + ": " + laid_out.error().one_line());
    return *laid_out;
  }
  const FontMetrics& face(Face which) const { return which == Face::Bold ? faces_->bold : faces_->regular; }

  const PdfFaces* faces_ = nullptr;
  std::int64_t request_party_ = 0;
};

TEST_F(ReportPdfPages, EveryReportKindShowsEveryCharacterEveryLabelAndEveryTitleWhole) {
  for (const std::string_view kind : kKinds) {
    SCOPED_TRACE(kind);
    std::map<char32_t, std::string> missing;  // character → a text it stood in
    std::vector<std::string> cut_labels;
    std::vector<std::string> crowded_stats;
    std::vector<std::string> covered_titles;
    for (const PageOps& page : pages_of(kind).pages) {
      std::vector<const RectOp*> bands;
      for (std::size_t k = 0; k < page.size(); ++k) {
        if (const auto* band = std::get_if<RectOp>(&page[k])) bands.push_back(band);
        const auto* text = std::get_if<TextOp>(&page[k]);
        if (text == nullptr) continue;
        for (std::size_t pos = 0; pos < text->text.size();) {
          const char32_t c = next_scalar(text->text, pos);
          if (!face(text->face).glyphs.contains(c)) missing.emplace(c, text->text);
        }
        // A column label sits in the band drawn last before it.
        if (text->face == Face::Bold && !bands.empty() && text->y == bands.back()->y + 4 &&
            text->text.ends_with("…")) {
          cut_labels.push_back(text->text);
        }
        // A table title: no band drawn after it may cover its line.
        if (text->face == Face::Bold && text->size == 11) {
          for (std::size_t later = k + 1; later < page.size(); ++later) {
            const auto* band = std::get_if<RectOp>(&page[later]);
            if (band && band->y + band->height > text->y - kTitleDescent && band->y < text->y + text->size) {
              covered_titles.push_back(text->text);
            }
          }
        }
        // A stat's value, and its label on the same line before it.
        if (text->face == Face::Bold && text->size == 10) {
          for (const PageOp& other : page) {
            const auto* label = std::get_if<TextOp>(&other);
            if (label && label->face == Face::Regular && label->size == 10 && label->y == text->y &&
                label->x + text_width(faces_->regular, label->text, 10) + 4 > text->x) {
              crowded_stats.push_back(label->text + text->text);
            }
          }
        }
      }
    }
    std::string missing_list;
    for (const auto& [c, where] : missing) missing_list += "\n  " + code_point(c) + " in \"" + where + "\"";
    EXPECT_TRUE(missing.empty()) << "characters the font has no glyph for:" << missing_list;
    EXPECT_EQ(cut_labels, std::vector<std::string>{});
    EXPECT_EQ(crowded_stats, std::vector<std::string>{});
    EXPECT_EQ(covered_titles, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ov
