// Text in the code page an older workbook names (the Windows, DOS and Mac
// pages of its time), decoded to UTF-8 by the C library's converters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

class CodePageDecoder {
 public:
  // Nothing for a code page this system cannot decode.
  static std::optional<CodePageDecoder> open(std::uint16_t code_page);

  CodePageDecoder(CodePageDecoder&& other) noexcept;
  CodePageDecoder& operator=(CodePageDecoder&& other) noexcept;
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;
  ~CodePageDecoder();

  // Appends the bytes decoded; a byte the page does not define, or a
  // character cut off at the end, becomes the replacement character.
  void append(std::string& out, std::string_view bytes);

 private:
  explicit CodePageDecoder(void* handle) : handle_(handle) {}
  void* handle_;  // an iconv_t
};

}  // namespace ov
