// Search-text folding and the LIKE pattern built from it.
#include "core/search_text.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(FoldSearchText, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"İSTANBUL Ağaç", "istanbul agac"},
      {"  Çiğ   Köfte\tŞiş  ", "cig kofte sis"},
      {"IŞIK ışık", "isik isik"},
      {"Öğrenci Ünlü", "ogrenci unlu"},
      {"i\u0307stanbul", "istanbul"},
      {"x\u00A0\u3000y", "x y"},
      {"ΣΟΦΙΑ", "σοφια"},
      {"ὈΔΥΣΣΕΎΣ", "ὀδυσσεύσ"},                 // no final-sigma context
      {"", ""},
      {" \t\n\u2028\u3000 ", ""},
      {"A_B%C\\D", "a_b%c\\d"},
      {"Âli É é", "âli é é"},                  // other accents stay
      {"ß \u1E9E", "ß ß"},
      {"ÀÞ×÷ÿµ", "àþ×÷ÿµ"},                    // Latin-1: capitals lowered, × and the rest kept
      {"\u0178", "ÿ"},                         // a capital above U+00FF with a Latin-1 lower case
      {"\u212A", "k"},                         // the Kelvin sign
      {"ДЖОН Ǆ Ⅻ Ⓐ 𐐀", "джон ǆ ⅻ ⓐ 𐐨"},
      {"a \u0307b", "a b"},                    // the dropped dot keeps the pending blank
      {"\u0307 a", "a"},
      {"Çay 50% 1.250,00", "cay 50% 1.250,00"},
      {"\u200Bx", "\u200Bx"},                  // not white space: kept
      {"a\xFF" "b", "a\uFFFD" "b"},            // malformed UTF-8 never reaches storage
      {"\xC3", "\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fold_search_text(in), out) << in;
}

TEST(FoldSearchText, FoldedTextFoldsToItself) {
  const char* texts[] = {"İSTANBUL Ağaç", "ΣΟΦΙΑ", "Ǆ ǅ ǆ", "ÀÞ ß \u1E9E", "\u212A\u2126"};
  for (const char* t : texts) {
    const std::string once = fold_search_text(t);
    EXPECT_EQ(fold_search_text(once), once) << t;
  }
}

TEST(LikePattern, EscapesWildcards) {
  const std::pair<std::string, std::string> cases[] = {
      {"A_B%C\\D", "%a\\_b\\%c\\\\d%"},
      {" Çay ", "%cay%"},
      {"50%", "%50\\%%"},
      {"", "%%"},
      {"  ", "%%"},
      {"Ödeme  Kira", "%odeme kira%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(like_pattern(in), out) << in;
}

}  // namespace
}  // namespace ov
