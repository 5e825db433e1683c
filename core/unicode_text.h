// UTF-8 walking and the few Unicode character properties the amount reader
// and the search folding share: the White_Space set and lower-case mapping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Reads the scalar value starting at `pos` and moves `pos` past it. A byte
// that does not start a well-formed sequence (overlong, surrogate, beyond
// U+10FFFF, cut short) reads as U+FFFD and moves `pos` on by one byte, so
// malformed text can never be copied through as it stands.
char32_t next_scalar(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// The single-character lower-case mapping, without context. U+0130 is the
// one character whose full mapping is longer; it gives 'i' here, its U+0307
// being left out.
char32_t simple_lowercase(char32_t c);

// The text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace ov
