// Character maps and advance widths read with FreeType, and the width,
// fitting and shortening rules the PDF layout measures with.
#include "services/reports/export/text_measure.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <memory>
#include <utility>

#include "core/unicode_text.h"
#include "services/reports/export/export_text.h"

namespace ov::export_detail {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Characters the reports' own texts use that a face may lack, with what is
// shown in their place.
constexpr std::pair<char32_t, char32_t> kStandIns[] = {
    {U'\u21B3', U'\u203A'},  // "↳", which marks a sub-activity, as "›"
};

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::uint64_t width_units(const FontMetrics& face, std::string_view text) {
  std::uint64_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) units += face.advance_of(next_scalar(text, pos));
  return units;
}

float units_to_points(const FontMetrics& face, std::uint64_t units, float size) {
  const float per_em = face.units_per_em == 0 ? 1.0f : static_cast<float>(face.units_per_em);
  return size * static_cast<float>(units) / per_em;
}

}  // namespace

char32_t FontMetrics::drawn_as(char32_t c) const {
  if (glyphs.contains(c)) return c;
  for (const auto& [missing, stand_in] : kStandIns) {
    if (c == missing && glyphs.contains(stand_in)) return stand_in;
  }
  return c;
}

std::string FontMetrics::drawn_text(std::string_view text) const {
  bool as_it_is = true;
  for (std::size_t pos = 0; pos < text.size() && as_it_is;) {
    const char32_t c = next_scalar(text, pos);
    as_it_is = drawn_as(c) == c;
  }
  if (as_it_is) return std::string(text);
  std::string drawn;
  drawn.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append_utf8(drawn, drawn_as(next_scalar(text, pos)));
  return drawn;
}

std::uint32_t FontMetrics::glyph_of(char32_t c) const {
  const auto found = glyphs.find(drawn_as(c));
  return found == glyphs.end() ? 0 : found->second;
}

std::uint32_t FontMetrics::advance_of(char32_t c) const {
  const auto found = glyphs.find(drawn_as(c));
  if (found == glyphs.end() || found->second >= advances.size() || advances[found->second] == 0) {
    return kMissingAdvanceUnits;
  }
  return advances[found->second];
}

Result<FontMetrics> read_font_metrics(std::string_view font_bytes) {
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) return fail(export_failed());
  const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);

  FT_Face raw_face = nullptr;
  if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(font_bytes.data()),
                         static_cast<FT_Long>(font_bytes.size()), 0, &raw_face) != 0) {
    return fail(export_failed());
  }
  const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
  if (!FT_IS_SFNT(face.get()) || FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
    return fail(export_failed());
  }

  FontMetrics metrics;
  metrics.units_per_em = face->units_per_EM == 0 ? 1 : face->units_per_EM;
  const auto glyph_count = static_cast<FT_UInt>(face->num_glyphs);
  std::vector<FT_Fixed> advances(glyph_count);
  // Without scaling the advances come in font units.
  if (glyph_count > 0 && FT_Get_Advances(face.get(), 0, glyph_count, FT_LOAD_NO_SCALE, advances.data()) != 0) {
    return fail(export_failed());
  }
  metrics.advances.reserve(glyph_count);
  for (const FT_Fixed advance : advances) {
    metrics.advances.push_back(advance > 0 ? static_cast<std::uint32_t>(advance) : 0);
  }
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
       code = FT_Get_Next_Char(face.get(), code, &glyph)) {
    metrics.glyphs.emplace(static_cast<char32_t>(code), glyph);
  }
  return metrics;
}

float text_width(const FontMetrics& face, std::string_view text, float size) {
  return units_to_points(face, width_units(face, text), size);
}

std::string fit_text(const FontMetrics& face, std::string_view text, float size, float max_width) {
  if (text_width(face, text, size) <= max_width) return std::string(text);
  const std::uint64_t ellipsis_units = width_units(face, kEllipsis);
  std::uint64_t accepted_units = 0;
  std::size_t accepted_end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::uint64_t units = face.advance_of(next_scalar(text, pos));
    if (units_to_points(face, accepted_units + units + ellipsis_units, size) > max_width) break;
    accepted_units += units;
    accepted_end = pos;
  }
  // Re-encoding keeps a malformed byte from being copied through as it stands.
  std::string fitted;
  for (std::size_t pos = 0; pos < accepted_end;) append_utf8(fitted, next_scalar(text, pos));
  fitted += kEllipsis;
  return fitted;
}

}  // namespace ov::export_detail
