// Code pages of older workbooks through iconv.
#include "services/import/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "core/unicode_text.h"

namespace ov {
namespace {

// The converter's name for a code page number, or null when it has none.
const char* converter_name(std::uint16_t code_page) {
  struct Page {
    std::uint16_t number;
    const char* name;
  };
  static constexpr std::array<Page, 38> kPages{{
      {367, "ASCII"},     {437, "CP437"},      {737, "CP737"},    {775, "CP775"},   {850, "CP850"},
      {852, "CP852"},     {855, "CP855"},      {857, "CP857"},    {858, "CP858"},   {860, "CP860"},
      {861, "CP861"},     {862, "CP862"},      {863, "CP863"},    {864, "CP864"},   {865, "CP865"},
      {866, "CP866"},     {869, "CP869"},      {874, "CP874"},    {932, "CP932"},   {936, "CP936"},
      {949, "CP949"},     {950, "CP950"},      {1250, "CP1250"},  {1251, "CP1251"}, {1252, "CP1252"},
      {1253, "CP1253"},   {1254, "CP1254"},    {1255, "CP1255"},  {1256, "CP1256"}, {1257, "CP1257"},
      {1258, "CP1258"},   {1361, "CP1361"},    {10000, "MACINTOSH"}, {10007, "MAC-CYRILLIC"},
      {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},
      // The workbook format's own numbers for Mac Roman and for Windows-1252.
      {32768, "MACINTOSH"}, {32769, "CP1252"},
  }};
  for (const Page& p : kPages)
    if (p.number == code_page) return p.name;
  return nullptr;
}

iconv_t as_iconv(void* handle) { return static_cast<iconv_t>(handle); }

}  // namespace

std::optional<CodePageDecoder> CodePageDecoder::open(std::uint16_t code_page) {
  const char* name = converter_name(code_page);
  if (!name) return std::nullopt;
  const iconv_t handle = iconv_open("UTF-8", name);
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return CodePageDecoder(handle);
}

CodePageDecoder::CodePageDecoder(CodePageDecoder&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

CodePageDecoder& CodePageDecoder::operator=(CodePageDecoder&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

CodePageDecoder::~CodePageDecoder() {
  if (handle_) iconv_close(as_iconv(handle_));
}

void CodePageDecoder::append(std::string& out, std::string_view bytes) {
  const iconv_t cd = as_iconv(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
  // No character of these pages takes more than four bytes of UTF-8, nor
  // fewer than one byte of the page.
  const std::size_t start = out.size();
  out.resize(start + 4 * bytes.size());
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* to = out.data() + start;
  std::size_t to_left = out.size() - start;
  // Some pages (1255, 1258) hold a letter back until they see whether a
  // combining mark follows; flushing hands it on.
  auto flush = [&] { iconv(cd, nullptr, nullptr, &to, &to_left); };
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // An undefined byte, or the lead byte of a character the text cuts off.
    flush();
    std::string replacement;
    append_utf8(replacement, kReplacementCharacter);
    if (to_left < replacement.size()) break;
    to = std::copy(replacement.begin(), replacement.end(), to);
    to_left -= replacement.size();
    ++in;
    --in_left;
  }
  flush();
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace ov
