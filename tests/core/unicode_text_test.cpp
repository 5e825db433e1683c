// UTF-8 decoding of malformed input and the character tables shared by the
// amount reader and the search folding.
#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace ov {
namespace {

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_scalar(text, pos));
  return out;
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  constexpr char32_t R = kReplacementCharacter;
  struct Case { std::string text; std::vector<char32_t> scalars; };
  const Case cases[] = {
      {"a₺\U0001F600", {U'a', 0x20BA, 0x1F600}},
      {"\xC2\xA0", {0xA0}},
      {"\xC0\xAF", {R, R}},              // overlong '/'
      {"\xE0\x80\xAF", {R, R, R}},       // overlong, three bytes
      {"\xED\xA0\x80", {R, R, R}},       // surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // beyond U+10FFFF
      {"\xE2\x82", {R, R}},              // cut short at the end
      {"\xE2\x82x", {R, R, U'x'}},       // cut short before ASCII
      {"\x80x", {R, U'x'}},
      {"\xFF", {R}},
      {std::string("\0", 1), {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.scalars);
}

TEST(Utf8, EncodesEveryLength) {
  for (char32_t c : {U'\0', U'a', U'\u00E7', U'\u20BA', U'\U0001F600', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, c);
    EXPECT_EQ(decode(s), std::vector<char32_t>{c});
  }
  std::string surrogate;
  append_utf8(surrogate, 0xD800);
  EXPECT_EQ(surrogate, "\uFFFD");
}

TEST(UnicodeTables, WhiteSpaceSet) {
  for (char32_t c : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2007, 0x200A, 0x2028, 0x2029, 0x202F,
                     0x205F, 0x3000})
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x20BA})
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(UnicodeTables, LowerCase) {
  struct Case { char32_t in, out; };
  const Case cases[] = {
      {U'A', U'a'},       {U'a', U'a'},       {0xD7, 0xD7},     {0xDE, 0xFE},     {0xDF, 0xDF},
      {0x100, 0x101},     {0x101, 0x101},     {0x12E, 0x12F},   {0x130, U'i'},    {0x178, 0xFF},
      {0x1C4, 0x1C6},     {0x1C5, 0x1C6},     {0x3A3, 0x3C3},   {0x3C2, 0x3C2},   {0x410, 0x430},
      {0x1E9E, 0xDF},     {0x2126, 0x3C9},    {0x212A, U'k'},   {0x2160, 0x2170}, {0x24B6, 0x24D0},
      {0xFF21, 0xFF41},   {0x10400, 0x10428}, {0x1E921, 0x1E943}, {0x1E922, 0x1E922}, {0x10FFFF, 0x10FFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(simple_lowercase(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
}

TEST(UnicodeTables, TrimWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u3000 a b\u00A0\n"), "a b");
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("\xFF "), "\xFF");  // a malformed byte is content, not blank
}

}  // namespace
}  // namespace ov
