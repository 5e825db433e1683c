// The TrueType data of the two PDF faces, compiled into the program.
#pragma once

#include <string_view>

namespace ov::embedded {

std::string_view pdf_font_regular() noexcept;
std::string_view pdf_font_bold() noexcept;

}  // namespace ov::embedded
