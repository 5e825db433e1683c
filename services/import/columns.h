// Column detection of an import sheet: the target fields, the header row and
// its texts, the header words each field answers to, the header signature
// and the column mapping remembered per book and header layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "services/import/read.h"

namespace ov {

class Connection;

enum class ImportField : std::uint8_t {
  Date,
  Income,
  Expense,
  Amount,
  Kind,
  Description,
  Category,
  Subcategory,
  Account,
  Party,
  Activity,
  Currency,
  Rate,
};

inline constexpr std::size_t kImportFieldCount = 13;

// "date", "income", ... "rate".
std::string_view import_field_text(ImportField field);
// Exactly one of the thirteen texts (case counts), else nothing.
std::optional<ImportField> parse_import_field(std::string_view text);

// Field → 0-based column index (column A is 0).
using ImportColumnMap = std::map<ImportField, std::size_t>;

struct HeaderMatch {
  enum class Type : std::uint8_t { None, Field, Ambiguous };
  Type type = Type::None;
  ImportField field = ImportField::Date;  // Type::Field only

  bool operator==(const HeaderMatch&) const = default;
};

struct ImportColumn {
  std::size_t index = 0;
  std::string header;
  std::optional<std::string> suggestion;  // an ImportField text, or a remembered text as stored
  bool ambiguous = false;                 // a header word that fits either direction of money
  std::vector<std::string> samples;       // at most three

  bool operator==(const ImportColumn&) const = default;
};

struct ImportColumns {
  std::size_t header_row = 0;
  std::vector<ImportColumn> columns;
  std::size_t data_rows = 0;
  bool remembered = false;

  bool operator==(const ImportColumns&) const = default;
};

// A stored mapping: one element per column, a text or nothing.
using ImportMappingList = std::vector<std::optional<std::string>>;

// Loads the book, reads the sheet, finds the header row (the given one when
// it lies inside the sheet), and proposes the remembered mapping of the same
// header layout or else the header words' fields.
Result<ImportColumns> read_import_columns(Connection& connection, std::int64_t book_id,
                                          const std::filesystem::path& path, const std::optional<std::string>& sheet,
                                          std::optional<std::size_t> header_row,
                                          ImportFileSource& files = fresh_import_files());

// The row among the first 25 with most recognised header words; else the
// first row with two non-empty cells; else 0.
std::size_t detect_header_row(const ImportRows& rows);
// One text per column up to the widest row, empty past the header row's cells.
std::vector<std::string> header_texts(const ImportRows& rows, std::size_t header_row);
// SHA-256 (64 lowercase hex digits) of the trimmed, folded headers joined by U+001F.
std::string header_signature(const std::vector<std::string>& headers);
HeaderMatch match_header_alias(std::string_view text);

// The stored form: a compact JSON array of strings and nulls.
std::string import_mapping_text(const ImportMappingList& mapping);
// Nothing unless the text is exactly a JSON array of strings and nulls.
std::optional<ImportMappingList> parse_import_mapping_text(std::string_view text);

}  // namespace ov
