// Import file reading: kind, bytes, digest, delimited text and the sheet grid of workbooks.
#include "services/import/read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <system_error>

#include "core/unicode_text.h"
#include "services/import/workbook.h"
#include "storage/backup/manifest.h"
#include "storage/utf8.h"

namespace ov {
namespace {

AppError unsupported() { return AppError::validation("import_unsupported_file"); }
AppError unreadable() { return AppError::validation("import_unreadable"); }
AppError too_large() { return AppError::validation("import_too_large"); }
AppError password_protected() { return AppError::validation("import_password_protected"); }

constexpr std::array<unsigned char, 8> kCompoundFileSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool starts_with_bytes(std::string_view bytes, std::span<const unsigned char> prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) != prefix[i]) return false;
  return true;
}

// A password-protected .xlsx is a compound file holding this stream.
bool is_encrypted_package(std::string_view bytes) {
  if (!starts_with_bytes(bytes, kCompoundFileSignature)) return false;
  static const std::string kName = [] {
    std::string s;
    for (char c : std::string_view("EncryptedPackage")) {
      s += c;
      s += '\0';
    }
    return s;
  }();
  return bytes.find(kName) != std::string_view::npos;
}

Result<std::unique_ptr<ImportWorkbook>> open_by_content(std::string_view bytes) {
  static constexpr std::array<unsigned char, 4> kZip{'P', 'K', 0x03, 0x04};
  static constexpr std::array<unsigned char, 4> kEmptyZip{'P', 'K', 0x05, 0x06};
  if (starts_with_bytes(bytes, kZip) || starts_with_bytes(bytes, kEmptyZip)) return open_xlsx_workbook(bytes);
  if (starts_with_bytes(bytes, kCompoundFileSignature)) return open_xls_workbook(bytes);
  return fail(unreadable());
}

Result<std::unique_ptr<ImportWorkbook>> open_import_workbook(std::string_view bytes, ImportFileKind kind) {
  if (is_encrypted_package(bytes)) return fail(password_protected());
  if (kind == ImportFileKind::Xls) {
    auto opened = open_xls_workbook(bytes);
    if (opened) return opened;
    if (opened.error().code == "import_password_protected") return opened;
  } else if (auto guard = check_xlsx_archive(bytes)) {
    OV_TRY(*guard);
  }
  return open_by_content(bytes);
}

std::string path_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  return is_valid_utf8(name) ? name : std::string("dosya");
}

std::uint64_t range_rows(const WorkbookRange& range) {
  return range.bounds ? std::uint64_t{range.bounds->last_row} - range.bounds->first_row + 1 : 0;
}

ImportCell convert_cell(const WorkbookCell& cell, bool date1904) {
  switch (cell.type) {
    case WorkbookCell::Type::Number:
      return ImportCell::of_number(cell.number);
    case WorkbookCell::Type::Text:
      return trim_white_space(cell.text).empty() ? ImportCell::empty() : ImportCell::of_text(cell.text);
    case WorkbookCell::Type::Boolean:
      return ImportCell::of_text(cell.number != 0 ? "1" : "0");
    case WorkbookCell::Type::DateSerial: {
      auto date = workbook_serial_date(cell.number, date1904);
      return date ? ImportCell::of_date(*date) : ImportCell::empty();
    }
    case WorkbookCell::Type::DateText: {
      auto date = parse_date(std::string_view(cell.text).substr(0, 10));
      return date ? ImportCell::of_date(*date) : ImportCell::empty();
    }
    case WorkbookCell::Type::Error:
    case WorkbookCell::Type::Empty:
      return ImportCell::empty();
  }
  return ImportCell::empty();
}

Result<ImportSheet> workbook_grid(const ImportWorkbook& workbook, const std::optional<std::string>& wanted) {
  const auto& names = workbook.sheet_names();
  if (names.empty()) return fail(unreadable());
  std::size_t index = 0;
  const std::string_view trimmed = wanted ? trim_white_space(*wanted) : std::string_view{};
  if (!trimmed.empty()) {
    const auto found = std::ranges::find(names, trimmed);
    if (found == names.end()) return fail(AppError::validation("import_sheet_not_found"));
    index = static_cast<std::size_t>(found - names.begin());
  }
  const WorkbookRange range = OV_TRY(workbook.read_range(index));
  ImportSheet sheet;
  sheet.date1904 = workbook.date1904();
  if (!range.bounds) return sheet;
  const auto& b = *range.bounds;
  if (range_rows(range) > kImportMaxRows) return fail(too_large());
  const std::size_t width = std::size_t{b.last_col} + 1;
  if (range_rows(range) * width > kImportMaxCells) return fail(too_large());
  sheet.rows.resize(std::size_t{b.last_row} + 1);
  for (std::size_t r = b.first_row; r <= b.last_row; ++r) sheet.rows[r].resize(width);
  for (const WorkbookCell& cell : range.cells) {
    if (cell.row < b.first_row || cell.row > b.last_row || cell.col > b.last_col) continue;
    sheet.rows[cell.row][cell.col] = convert_cell(cell, sheet.date1904);
  }
  return sheet;
}

// Splits decoded text at line feeds (dropping one carriage return before
// each) and keeps the first `limit` lines that are not blank.
std::vector<std::string_view> sample_lines(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < limit) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!trim_white_space(line).empty()) lines.push_back(line);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

// Records of the text: double-quote quoting, any of CR, LF, CRLF ending a
// record, lines holding nothing skipped.
Result<std::vector<std::vector<std::string>>> split_records(std::string_view text, char delimiter) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool any = false;  // the current line holds something
  std::uint64_t fields = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto end_record = [&]() -> Status {
    if (any) {
      if (++fields > kImportMaxCells) return fail(too_large());
      record.push_back(std::move(field));
      if (records.size() == kImportMaxRows) return fail(too_large());
      records.push_back(std::move(record));
    }
    record.clear();
    field.clear();
    any = false;
    return {};
  };
  bool field_start = true;
  while (i < n) {
    const char c = text[i];
    if (field_start && c == '"') {
      any = true;
      field_start = false;
      ++i;
      // Quoted part: runs to the closing quote; a doubled quote is one quote.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      continue;
    }
    if (c == delimiter) {
      any = true;
      if (++fields > kImportMaxCells) return fail(too_large());
      record.push_back(std::move(field));
      field.clear();
      field_start = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      OV_TRY(end_record());
      field_start = true;
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    any = true;
    field_start = false;
    field += c;
    ++i;
  }
  OV_TRY(end_record());
  return records;
}

std::string two_digits(unsigned v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10 % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

}  // namespace

std::string_view import_file_kind_text(ImportFileKind kind) {
  switch (kind) {
    case ImportFileKind::Xlsx: return "xlsx";
    case ImportFileKind::Xls: return "xls";
    case ImportFileKind::Csv: return "csv";
  }
  return "csv";
}

Result<ImportFileKind> import_file_kind(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return fail(unsupported());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return fail(unsupported());
  std::string ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return fail(unsupported());
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == "xlsx" || ext == "xlsm") return ImportFileKind::Xlsx;
  if (ext == "xls") return ImportFileKind::Xls;
  if (ext == "csv" || ext == "txt") return ImportFileKind::Csv;
  return fail(unsupported());
}

Result<std::string> read_import_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail(unreadable());
  if (size > kImportMaxFileBytes) return fail(too_large());
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(unreadable());
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (in.gcount() != static_cast<std::streamsize>(size)) return fail(unreadable());
  return bytes;
}

std::string decode_import_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    char32_t c = u;
    switch (u) {
      case 0x80: c = U'\u20AC'; break;
      case 0x85: c = U'\u2026'; break;
      case 0x91: c = U'\u2018'; break;
      case 0x92: c = U'\u2019'; break;
      case 0x93: c = U'\u201C'; break;
      case 0x94: c = U'\u201D'; break;
      case 0x96: c = U'\u2013'; break;
      case 0x97: c = U'\u2014'; break;
      case 0xD0: c = U'\u011E'; break;
      case 0xDD: c = U'\u0130'; break;
      case 0xDE: c = U'\u015E'; break;
      case 0xF0: c = U'\u011F'; break;
      case 0xFD: c = U'\u0131'; break;
      case 0xFE: c = U'\u015F'; break;
      default: break;
    }
    append_utf8(out, c);
  }
  return out;
}

char choose_import_delimiter(std::string_view text) {
  const auto lines = sample_lines(text, 20);
  char best = ';';
  std::uint64_t best_score = 0;
  for (char candidate : {';', '\t', ','}) {
    std::uint64_t with = 0;
    std::uint64_t total = 0;
    for (std::string_view line : lines) {
      bool quoted = false;
      std::uint64_t count = 0;
      for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == candidate && !quoted) ++count;
      }
      if (count > 0) ++with;
      total += count;
    }
    if (with * total > best_score) {
      best = candidate;
      best_score = with * total;
    }
  }
  return best;
}

Result<std::vector<std::vector<std::string>>> read_delimited_rows(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::string text = decode_import_text(bytes);
  return split_records(text, choose_import_delimiter(text));
}

std::optional<Date> workbook_serial_date(double serial, bool date1904) {
  if (std::isnan(serial)) return std::nullopt;
  const double limit = date1904 ? 2'957'003.0 : 2'958'465.0;
  const double value = std::clamp(serial, 0.0, limit);
  auto days = static_cast<std::int64_t>(std::floor(value));
  const double ms = std::round((value - static_cast<double>(days)) * 86'400'000.0);
  if (ms >= 86'400'000.0) ++days;
  std::int64_t day_number = 0;
  if (date1904) {
    day_number = days_from_date(Date{1904, 1, 1}) + days;
  } else {
    // Serial 60 is the 29 February 1900 that never was.
    if (days == 60) return std::nullopt;
    day_number = kMinDayNumber + days - (days < 60 ? 1 : 2);
  }
  auto date = date_from_days(day_number);
  return date ? std::optional<Date>(*date) : std::nullopt;
}

namespace {

ImportSheet text_grid(std::vector<std::vector<std::string>> records) {
  ImportSheet out;
  out.rows.reserve(records.size());
  for (auto& record : records) {
    ImportRowCells row;
    row.reserve(record.size());
    for (auto& field : record) row.push_back(ImportCell::of_text(std::move(field)));
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Describes the file and, when asked, reads one of its sheets, all from the
// same bytes.
Result<ImportFileRead> read_import(const std::filesystem::path& path, bool describe,
                                   const std::optional<std::optional<std::string>>& sheet) {
  ImportFileRead out;
  ImportFileInfo& info = out.info;
  info.kind = OV_TRY(import_file_kind(path));
  const std::string bytes = OV_TRY(read_import_bytes(path));
  info.name = path_name(path);
  if (info.kind == ImportFileKind::Csv) {
    auto records = OV_TRY(read_delimited_rows(bytes));
    if (describe) info.sheets.push_back({"", records.size()});
    if (sheet) out.sheet = text_grid(std::move(records));
  } else {
    const auto workbook = OV_TRY(open_import_workbook(bytes, info.kind));
    if (describe) {
      const auto& names = workbook->sheet_names();
      for (std::size_t i = 0; i < names.size(); ++i) {
        auto range = workbook->read_range(i);
        info.sheets.push_back({names[i], range ? range_rows(*range) : 0});
      }
    }
    if (sheet) out.sheet = OV_TRY(workbook_grid(*workbook, *sheet));
  }
  if (describe) info.file_hash = sha256_hex(std::as_bytes(std::span(bytes.data(), bytes.size())));
  return out;
}

}  // namespace

Result<ImportFileInfo> inspect_import_file(const std::filesystem::path& path) {
  return std::move(OV_TRY(read_import(path, true, std::nullopt)).info);
}

Result<ImportSheet> read_import_sheet(const std::filesystem::path& path, const std::optional<std::string>& sheet) {
  return std::move(OV_TRY(read_import(path, false, sheet)).sheet);
}

Result<ImportFileRead> read_import_file(const std::filesystem::path& path, const std::optional<std::string>& sheet) {
  return read_import(path, true, sheet);
}

std::string cell_text(const ImportCell& cell) {
  switch (cell.type) {
    case ImportCell::Type::Empty:
      return {};
    case ImportCell::Type::Text:
      return std::string(trim_white_space(cell.text));
    case ImportCell::Type::Number: {
      std::array<char, 512> buf{};
      const int n = std::snprintf(buf.data(), buf.size(), "%.6f", cell.number);
      std::string s(buf.data(), n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), buf.size() - 1) : 0);
      if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
      }
      std::ranges::replace(s, '.', ',');
      return s;
    }
    case ImportCell::Type::Date:
      return two_digits(cell.date.day) + "." + two_digits(cell.date.month) + "." + std::to_string(cell.date.year);
  }
  return {};
}

}  // namespace ov
