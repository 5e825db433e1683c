// Measuring text in the two embedded PDF faces: the character map and the
// advance widths of a TrueType font, the width of a text, shortening a text
// with an ellipsis to fit a width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"

namespace ov::export_detail {

// What a missing character, or a glyph without an advance, counts.
inline constexpr std::uint32_t kMissingAdvanceUnits = 600;

struct FontMetrics {
  std::unordered_map<char32_t, std::uint32_t> glyphs;  // Unicode scalar to glyph
  std::vector<std::uint32_t> advances;                 // by glyph, in font units
  std::uint32_t units_per_em = 1000;

  // The character a page shows for `c`: `c` itself when the face has it,
  // else a character of the face that stands in for it (the face has no
  // arrows: "↳" is shown as "›"), else `c`, to be drawn as the missing shape.
  char32_t drawn_as(char32_t c) const;
  // The text with every character as drawn_as shows it.
  std::string drawn_text(std::string_view text) const;
  // The glyph drawn for a character (through drawn_as): 0 (the font's
  // "missing" shape) when the map has none.
  std::uint32_t glyph_of(char32_t c) const;
  // The advance in font units of the glyph drawn for the character,
  // kMissingAdvanceUnits when it has no glyph or its glyph has no advance.
  std::uint32_t advance_of(char32_t c) const;
};

// Reads the map and the advances of a TrueType font's Unicode character
// map; export_failed when the bytes are no usable font.
Result<FontMetrics> read_font_metrics(std::string_view font_bytes);

// size × (sum of the characters' advances) / units per em; no kerning.
float text_width(const FontMetrics& face, std::string_view text, float size);

// The text when it fits; otherwise as many leading characters as fit
// together with "…", or "…" alone.
std::string fit_text(const FontMetrics& face, std::string_view text, float size, float max_width);

}  // namespace ov::export_detail
