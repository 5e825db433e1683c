// Reading a picked import file: its kind from the extension, its bytes under
// the size limit, its description (name, digest, sheets) and one sheet's
// cells as a grid, for workbooks and delimited text alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/error.h"

namespace ov {

enum class ImportFileKind : std::uint8_t { Xlsx, Xls, Csv };

// "xlsx", "xls" or "csv".
std::string_view import_file_kind_text(ImportFileKind kind);

inline constexpr std::uint64_t kImportMaxFileBytes = 67'108'864;       // 64 MiB, inclusive
inline constexpr std::uint64_t kImportMaxZipEntries = 10'000;          // inclusive
inline constexpr std::uint64_t kImportMaxZipBytes = 536'870'912;       // 512 MiB uncompressed, inclusive
inline constexpr std::uint64_t kImportMaxRows = 250'000;               // records or used-range rows
// Cells of one grid (a stray cell far to the right widens every row), so
// that a small file cannot demand gigabytes.
inline constexpr std::uint64_t kImportMaxCells = 8'388'608;  // 250,000 rows of 33 columns

struct ImportSheetInfo {
  std::string name;  // empty for delimited text
  std::uint64_t rows = 0;

  bool operator==(const ImportSheetInfo&) const = default;
};

struct ImportFileInfo {
  std::string name;       // last path component, "dosya" when it is not valid text
  std::string file_hash;  // SHA-256 of the bytes as stored, 64 lowercase hex digits
  std::vector<ImportSheetInfo> sheets;
  ImportFileKind kind = ImportFileKind::Csv;

  bool operator==(const ImportFileInfo&) const = default;
};

struct ImportCell {
  enum class Type : std::uint8_t { Empty, Text, Number, Date };
  Type type = Type::Empty;
  std::string text;   // Type::Text, as read (not trimmed)
  double number = 0;  // Type::Number
  Date date;          // Type::Date

  static ImportCell empty() { return {}; }
  static ImportCell of_text(std::string t) { return {Type::Text, std::move(t), 0, {}}; }
  static ImportCell of_number(double n) { return {Type::Number, {}, n, {}}; }
  static ImportCell of_date(Date d) { return {Type::Date, {}, 0, d}; }

  bool is_empty() const { return type == Type::Empty; }
  bool is_text() const { return type == Type::Text; }
  bool is_number() const { return type == Type::Number; }
  bool is_date() const { return type == Type::Date; }

  bool operator==(const ImportCell&) const = default;
};

using ImportRowCells = std::vector<ImportCell>;

struct ImportSheet {
  // Workbooks: row 0 is the sheet's first row and column 0 is column A;
  // delimited text: one row per record, rows of differing lengths.
  std::vector<ImportRowCells> rows;
  bool date1904 = false;  // serial dates count from 1904; never for delimited text

  bool operator==(const ImportSheet&) const = default;
};

// All failures below are Validation with no parameters: import_unsupported_file,
// import_unreadable, import_too_large, import_password_protected,
// import_sheet_not_found.
Result<ImportFileInfo> inspect_import_file(const std::filesystem::path& path);
// The named sheet (trimmed, exact case), or the first one when the name is
// absent or blank; delimited text ignores the name.
Result<ImportSheet> read_import_sheet(const std::filesystem::path& path, const std::optional<std::string>& sheet);

// Both of the above from one reading of the file, so the description's digest
// always belongs to the bytes whose rows are returned.
struct ImportFileRead {
  ImportFileInfo info;
  ImportSheet sheet;
};
Result<ImportFileRead> read_import_file(const std::filesystem::path& path, const std::optional<std::string>& sheet);

// The text a cell shows: trimmed text; a number with up to six decimals and a
// decimal comma (1234,5); a date as 05.03.2024; nothing for Empty.
std::string cell_text(const ImportCell& cell);

// The steps both operations share, in the order they run.
Result<ImportFileKind> import_file_kind(const std::filesystem::path& path);
Result<std::string> read_import_bytes(const std::filesystem::path& path);
// Delimited text: BOM dropped, UTF-8 or the single-byte Turkish table,
// delimiter chosen among ; tab , and records split with double-quote quoting.
Result<std::vector<std::vector<std::string>>> read_delimited_rows(std::string_view bytes);

// The building blocks of read_delimited_rows, exposed for their own tests.
std::string decode_import_text(std::string_view bytes);
char choose_import_delimiter(std::string_view text);

// A workbook serial day (1900 or 1904 system) as a calendar date; nothing
// for serial 60 of the 1900 system and for dates outside 1900..2999.
std::optional<Date> workbook_serial_date(double serial, bool date1904);

}  // namespace ov
