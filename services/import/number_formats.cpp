// Number formats as the import tells them apart, shared by the .xlsx and
// .xls readers: which show dates, which elapsed time, and the text an
// elapsed time shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "services/import/workbook.h"

namespace ov {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes of the UTF-8 character at `at`, cut to the code's end.
std::size_t char_size(std::string_view code, std::size_t at) {
  if (at >= code.size()) return 0;
  const auto lead = static_cast<unsigned char>(code[at]);
  const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, code.size() - at);
}

// A bracketed part that counts elapsed time: one unit letter repeated, in
// any case ([h], [MM], [ss]); its letter, else 0.
char elapsed_unit(std::string_view inside) {
  if (inside.empty()) return 0;
  const char unit = lower(inside.front());
  if (unit != 'h' && unit != 'm' && unit != 's') return 0;
  return std::ranges::all_of(inside, [&](char c) { return lower(c) == unit; }) ? unit : 0;
}

struct FormatPiece {
  enum class Type : std::uint8_t { Literal, Bracket, Code, Section };
  Type type;
  // Literal: the text shown; Bracket: what the brackets hold; Code: one
  // character of the code itself.
  std::string_view text;
};

// Walks a format code piece by piece: quoted text and escaped characters
// are shown as they are, a padding character as a space, a fill character
// not at all; a semicolon starts the next section.
template <class Visit>
void scan_format(std::string_view code, Visit visit) {
  using Type = FormatPiece::Type;
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (c == '"' || c == '[') {
      const std::size_t close = code.find(c == '"' ? '"' : ']', i + 1);
      const std::size_t end = close == std::string_view::npos ? code.size() : close;
      visit(FormatPiece{c == '"' ? Type::Literal : Type::Bracket, code.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      const std::size_t n = char_size(code, i + 1);
      if (c == '\\') visit(FormatPiece{Type::Literal, code.substr(i + 1, n)});
      if (c == '_') visit(FormatPiece{Type::Literal, " "});
      i += 1 + n;
    } else if (c == ';') {
      visit(FormatPiece{Type::Section, {}});
      ++i;
    } else {
      const std::size_t n = char_size(code, i);
      visit(FormatPiece{Type::Code, code.substr(i, n)});
      i += n;
    }
  }
}

bool is_date_letter(char c) {
  const char l = lower(c);
  return l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's';
}

// One element of the duration a section shows.
struct DurationToken {
  enum class Kind : std::uint8_t { Text, TotalHours, TotalMinutes, TotalSeconds, Hours, Minutes, Seconds, Fraction };
  Kind kind;
  std::string_view text;  // Text
  std::size_t width = 1;  // digits at least (Fraction: exactly)
};

std::vector<DurationToken> duration_tokens(std::string_view code, std::size_t wanted_section) {
  using Kind = DurationToken::Kind;
  std::vector<DurationToken> tokens;
  std::size_t section = 0;
  char run = 0;  // the letter whose run the last token is, or '.' after a decimal point
  scan_format(code, [&](const FormatPiece& piece) {
    if (piece.type == FormatPiece::Type::Section) {
      ++section;
      run = 0;
      return;
    }
    if (section != wanted_section) return;
    const char c = piece.type == FormatPiece::Type::Code ? lower(piece.text.front()) : 0;
    if (c != 0 && c == run && (c == 'h' || c == 'm' || c == 's' || c == '0')) {
      ++tokens.back().width;
      return;
    }
    const bool after_seconds = !tokens.empty() && (tokens.back().kind == Kind::Seconds || tokens.back().kind == Kind::TotalSeconds);
    if (c == '0' && run == '.') {
      tokens.push_back({Kind::Fraction, {}, 1});
      run = '0';
      return;
    }
    run = 0;
    switch (piece.type) {
      case FormatPiece::Type::Bracket:
        switch (elapsed_unit(piece.text)) {
          case 'h': tokens.push_back({Kind::TotalHours, {}, piece.text.size()}); break;
          case 'm': tokens.push_back({Kind::TotalMinutes, {}, piece.text.size()}); break;
          case 's': tokens.push_back({Kind::TotalSeconds, {}, piece.text.size()}); break;
          default: break;  // colour, condition, locale: nothing shown
        }
        break;
      case FormatPiece::Type::Literal:
        tokens.push_back({Kind::Text, piece.text});
        break;
      case FormatPiece::Type::Code:
        if (c == 'h' || c == 'm' || c == 's') {
          tokens.push_back({c == 'h' ? Kind::Hours : c == 'm' ? Kind::Minutes : Kind::Seconds, {}, 1});
          run = c;
        } else {
          tokens.push_back({Kind::Text, piece.text});
          if (c == '.' && after_seconds) run = '.';
        }
        break;
      case FormatPiece::Type::Section:
        break;
    }
  });
  return tokens;
}

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

NumberFormatKind builtin_format_kind(int id) {
  if (id == 46) return NumberFormatKind::Duration;
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
    return NumberFormatKind::Date;
  return NumberFormatKind::Number;
}

NumberFormatKind format_code_kind(std::string_view code) {
  bool date = false;
  bool elapsed = false;
  scan_format(code, [&](const FormatPiece& piece) {
    if (piece.type == FormatPiece::Type::Bracket && elapsed_unit(piece.text) != 0) elapsed = true;
    if (piece.type == FormatPiece::Type::Code && is_date_letter(piece.text.front())) date = true;
  });
  return elapsed ? NumberFormatKind::Duration : date ? NumberFormatKind::Date : NumberFormatKind::Number;
}

std::optional<std::string> duration_text(double days, std::string_view code) {
  // Past a few million years the seconds no longer fit the count.
  if (!std::isfinite(days) || std::fabs(days) > 1e9) return std::nullopt;
  std::size_t sections = 1;
  scan_format(code, [&](const FormatPiece& piece) { sections += piece.type == FormatPiece::Type::Section; });
  // A negative value takes the second section, which brings its own sign,
  // and zero the third.
  const bool negative = days < 0;
  const std::size_t section = negative && sections > 1 ? 1 : days == 0 && sections > 2 ? 2 : 0;
  const auto tokens = duration_tokens(code, section);
  using Kind = DurationToken::Kind;
  std::size_t digits = 0;
  for (const auto& t : tokens)
    if (t.kind == Kind::Fraction) digits = std::max(digits, std::min<std::size_t>(t.width, 3));
  std::uint64_t scale = 1;
  for (std::size_t i = 0; i < digits; ++i) scale *= 10;
  // Rounded to the smallest part shown, as a spreadsheet shows it.
  const auto units = static_cast<std::uint64_t>(std::llround(std::fabs(days) * 86400.0 * static_cast<double>(scale)));
  const std::uint64_t seconds = units / scale;
  const std::uint64_t fraction = units % scale;
  std::string out;
  if (negative && sections == 1 && units != 0) out += '-';
  for (const auto& t : tokens) {
    switch (t.kind) {
      case Kind::Text: out += t.text; break;
      case Kind::TotalHours: append_padded(out, seconds / 3600, t.width); break;
      case Kind::TotalMinutes: append_padded(out, seconds / 60, t.width); break;
      case Kind::TotalSeconds: append_padded(out, seconds, t.width); break;
      case Kind::Hours: append_padded(out, seconds / 3600 % 24, t.width); break;
      case Kind::Minutes: append_padded(out, seconds / 60 % 60, t.width); break;
      case Kind::Seconds: append_padded(out, seconds % 60, t.width); break;
      case Kind::Fraction: {
        std::string shown;
        append_padded(shown, fraction, digits);
        shown.resize(t.width, '0');
        out += shown;
        break;
      }
    }
  }
  return out;
}

void NumberStyles::define(int id, std::string_view code) {
  const NumberFormatKind kind = format_code_kind(code);
  defined_[id] = Format{kind, kind == NumberFormatKind::Duration ? std::string(code) : std::string()};
}

void NumberStyles::add_style(int id) { style_formats_.push_back(id); }

void NumberStyles::resolve() {
  static const Format kNumber{NumberFormatKind::Number, {}};
  static const Format kDate{NumberFormatKind::Date, {}};
  static const Format kElapsed{NumberFormatKind::Duration, "[h]:mm:ss"};
  styles_.clear();
  styles_.reserve(style_formats_.size());
  for (const int id : style_formats_) {
    if (const auto found = defined_.find(id); found != defined_.end()) {
      styles_.push_back(&found->second);
      continue;
    }
    switch (builtin_format_kind(id)) {
      case NumberFormatKind::Number: styles_.push_back(&kNumber); break;
      case NumberFormatKind::Date: styles_.push_back(&kDate); break;
      case NumberFormatKind::Duration: styles_.push_back(&kElapsed); break;
    }
  }
}

WorkbookCell NumberStyles::cell(std::uint32_t row, std::uint32_t col, std::size_t style, double value,
                                std::string& scratch) const {
  WorkbookCell cell{row, col, WorkbookCell::Type::Number, value, {}, false};
  if (style >= styles_.size()) return cell;
  const Format& format = *styles_[style];
  if (format.kind == NumberFormatKind::Date) {
    cell.type = WorkbookCell::Type::DateSerial;
  } else if (format.kind == NumberFormatKind::Duration) {
    if (auto text = duration_text(value, format.code)) {
      scratch = std::move(*text);
      cell.type = WorkbookCell::Type::Text;
      cell.text = scratch;
    }
  }
  return cell;
}

}  // namespace ov
