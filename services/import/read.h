// Reading a picked import file: its kind from the extension, its bytes under
// the size limit, its description (name, digest, sheets) and one sheet's
// cells as a grid, for workbooks and delimited text alike.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <iterator>
#include <optional>
#include <span>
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
// What one sheet may hold in memory: the cells it keeps (those the file
// holds, the gaps of rows laid out from column A, the columns of the others)
// and the row table of its used range, the text of every text cell, counted
// once per cell that shows it, plus the shared text a workbook keeps. A file
// past it is refused whatever it claims; 250,000 records of 34 fields fit,
// and so does a cell in the last row and column beside one in A1.
inline constexpr std::uint64_t kImportMaxSheetBytes = 201'326'592;  // 192 MiB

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

// One cell in 16 bytes. A Text cell refers to its text instead of owning it:
// the text lives in the sheet's ImportTextStore (or is a literal), so the
// thousands of cells that show one shared string cost one copy of it.
class ImportCell {
 public:
  enum class Type : std::uint8_t { Empty, Text, Number, Date };

  constexpr ImportCell() = default;
  static ImportCell empty() { return {}; }
  // The text must outlive the cell.
  static ImportCell of_text(std::string_view text) {
    ImportCell c;
    c.type_ = Type::Text;
    c.value_.text = text.data();
    c.size_ = static_cast<std::uint32_t>(text.size());
    return c;
  }
  static ImportCell of_number(double n) {
    ImportCell c;
    c.type_ = Type::Number;
    c.value_.number = n;
    return c;
  }
  static ImportCell of_date(Date d) {
    ImportCell c;
    c.type_ = Type::Date;
    c.value_.date = {d.year, d.month, d.day};
    return c;
  }

  Type type() const { return type_; }
  // Text cells: the text as read (not trimmed); empty for the other kinds.
  std::string_view text() const { return type_ == Type::Text ? std::string_view(value_.text, size_) : std::string_view(); }
  double number() const { return type_ == Type::Number ? value_.number : 0; }
  Date date() const { return type_ == Type::Date ? Date{value_.date.year, value_.date.month, value_.date.day} : Date{}; }

  bool is_empty() const { return type_ == Type::Empty; }
  bool is_text() const { return type_ == Type::Text; }
  bool is_number() const { return type_ == Type::Number; }
  bool is_date() const { return type_ == Type::Date; }

  friend bool operator==(const ImportCell& a, const ImportCell& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
      case Type::Empty: return true;
      case Type::Text: return a.text() == b.text();
      case Type::Number: return a.value_.number == b.value_.number;
      case Type::Date: return a.date() == b.date();
    }
    return false;
  }

 private:
  struct DateParts {
    std::int32_t year;
    std::uint8_t month, day;
  };
  union Value {
    const char* text = nullptr;
    double number;
    DateParts date;
  };
  Value value_{};
  std::uint32_t size_ = 0;
  Type type_ = Type::Empty;
};
static_assert(sizeof(ImportCell) == 16);

// Text that the Text cells of a sheet refer to. Views it hands out stay
// valid, and in place, as long as the store lives.
class ImportTextStore {
 public:
  // A copy of the text.
  std::string_view keep(std::string_view text);
  // The text itself, taken whole without copying.
  std::string_view adopt(std::string text);
  // Bytes of text held.
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::deque<std::string> blocks_;  // a deque never moves what it holds
  std::string* open_ = nullptr;     // the block that keep() fills, never past its capacity
  std::uint64_t bytes_ = 0;
};

// One row laid out in full, as tests and callers write rows.
using ImportRowCells = std::vector<ImportCell>;

// One row of a sheet: as many cells as its layout gives it (size()), of
// which only those the file holds are stored. A view; it lives as long as
// the rows it comes from.
class ImportRowView {
 public:
  ImportRowView() = default;
  // Held cells at columns 0, 1, ... when `columns` is null, else at those
  // columns (ascending); every other column up to `size` is Empty.
  ImportRowView(std::span<const ImportCell> held, const std::uint32_t* columns, std::size_t size)
      : cells_(held.data()),
        columns_(columns),
        held_(static_cast<std::uint32_t>(held.size())),
        size_(static_cast<std::uint32_t>(size)) {}
  // The whole row as given.
  ImportRowView(const ImportRowCells& row) : ImportRowView(row, nullptr, row.size()) {}  // NOLINT: a row is its view

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The cell at a column; Empty where the row holds nothing.
  const ImportCell& operator[](std::size_t column) const;
  const ImportCell& back() const { return (*this)[size_ - 1]; }

  // The cells held, in column order (some may be Empty): what a walk over
  // the row's contents needs, whatever its width.
  std::size_t held() const { return held_; }
  std::size_t held_column(std::size_t i) const { return columns_ ? columns_[i] : i; }
  const ImportCell& held_cell(std::size_t i) const { return cells_[i]; }
  // The held cells when they lie at columns 0, 1, ... without gaps.
  std::optional<std::span<const ImportCell>> leading() const {
    if (columns_) return std::nullopt;
    return std::span<const ImportCell>(cells_, held_);
  }

  // The same layout and the same cells, however each is held.
  friend bool operator==(const ImportRowView& a, const ImportRowView& b);

 private:
  const ImportCell* cells_ = nullptr;
  const std::uint32_t* columns_ = nullptr;
  std::uint32_t held_ = 0;
  std::uint32_t size_ = 0;
};

// The rows of a sheet. Copies share the cells, which never change once built.
class ImportRows {
  struct Storage;

 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ImportRowView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ImportRowView;
    iterator() = default;
    iterator(const ImportRows* rows, std::size_t at) : rows_(rows), at_(at) {}
    ImportRowView operator*() const { return (*rows_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const ImportRows* rows_ = nullptr;
    std::size_t at_ = 0;
  };
  using const_iterator = iterator;
  using value_type = ImportRowView;
  using size_type = std::size_t;

  ImportRows() = default;
  // Every row laid out as given.
  ImportRows(const std::vector<ImportRowCells>& rows);  // NOLINT: rows as written are rows
  ImportRows(std::initializer_list<ImportRowCells> rows) : ImportRows(std::vector<ImportRowCells>(rows)) {}

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  ImportRowView operator[](std::size_t row) const;
  ImportRowView back() const { return (*this)[size() - 1]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }
  // The largest row size.
  std::size_t width() const;
  // Bytes of memory the cells and the row table take.
  std::uint64_t bytes() const;

  friend bool operator==(const ImportRows& a, const ImportRows& b);

 private:
  friend class ImportRowsBuilder;
  explicit ImportRows(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}
  std::shared_ptr<const Storage> storage_;
};

// Builds ImportRows in order: room for cells that stays in place, then one
// row after another, the first ones of the sheet possibly left out as empty.
class ImportRowsBuilder {
 public:
  ImportRowsBuilder();
  ~ImportRowsBuilder();
  ImportRowsBuilder(ImportRowsBuilder&&) noexcept;
  ImportRowsBuilder& operator=(ImportRowsBuilder&&) noexcept;

  // Room that stays where it is, Empty and 0 at first.
  std::span<ImportCell> new_cells(std::size_t count);
  std::span<std::uint32_t> new_columns(std::size_t count);
  // The rows before the first appended one, all empty.
  void skip_rows(std::size_t count);
  // The next row; its held cells must live in room of this builder.
  void append(const ImportRowView& row);
  // Rows appended so far, skipped ones included.
  std::size_t rows() const;
  // Bytes taken so far, the room given out and the row table.
  std::uint64_t bytes() const;
  // Room for the row table to come, so that it is counted before it is made.
  void reserve_rows(std::size_t count);
  ImportRows finish() &&;

 private:
  std::unique_ptr<ImportRows::Storage> storage_;
};

struct ImportSheet {
  // Workbooks: row 0 is the sheet's first row and column 0 is column A;
  // delimited text: one row per record, rows of differing lengths.
  ImportRows rows;
  bool date1904 = false;  // serial dates count from 1904; never for delimited text
  // What the Text cells refer to; copies of the sheet share it.
  std::vector<std::shared_ptr<const ImportTextStore>> texts;

  bool operator==(const ImportSheet& other) const { return rows == other.rows && date1904 == other.date1904; }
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

// The three operations above in two steps, for a caller that keeps what it
// read: the bytes with their digest, then what they hold.
struct LoadedImportFile {
  ImportFileKind kind = ImportFileKind::Csv;
  std::string name;  // as ImportFileInfo names it
  std::string bytes;
  std::string file_hash;
};
// The kind, size and reading checks, and the digest.
Result<LoadedImportFile> load_import_file(const std::filesystem::path& path);
// The description when asked, and the sheet when one is asked for (the
// inner optional names it); delimited text read as a sheet takes the bytes.
Result<ImportFileRead> read_loaded_import_file(LoadedImportFile& file, bool describe,
                                               const std::optional<std::optional<std::string>>& sheet);
// For a caller that keeps a pick's reading: the description with the first
// sheet, or the description alone when that sheet cannot be kept. Delimited
// text whose sheet failed is loaded again from `path` into `file`, whose
// bytes the sheet took.
struct DescribedImportFile {
  ImportFileRead read;
  bool with_sheet = false;  // whether `read.sheet` holds the first sheet
};
Result<DescribedImportFile> describe_loaded_import_file(LoadedImportFile& file, const std::filesystem::path& path);
// Which of the described sheets a name chooses, as reading the sheet would:
// import_unreadable without sheets, import_sheet_not_found for a name that
// no sheet has exactly; always the one sheet of delimited text.
Result<std::size_t> import_sheet_index(const ImportFileInfo& info, const std::optional<std::string>& sheet);

// Where the import steps get a picked file's reading: afresh at every step,
// or from what the caller keeps between the steps of one import. Either way
// a reading is of the bytes the file holds when the step reads it.
class ImportFileSource {
 public:
  virtual ~ImportFileSource() = default;
  virtual Result<ImportFileInfo> describe(const std::filesystem::path& path) = 0;
  virtual Result<std::shared_ptr<const ImportFileRead>> read(const std::filesystem::path& path,
                                                             const std::optional<std::string>& sheet) = 0;
  // The import has taken all it needs of the file (the run, once planned):
  // nothing read for it need be kept any longer.
  virtual void release() {}
};
// Reads afresh every time and keeps nothing.
ImportFileSource& fresh_import_files();

// The text a cell shows: trimmed text; a number with up to six decimals and a
// decimal comma (1234,5); a date as 05.03.2024; nothing for Empty.
std::string cell_text(const ImportCell& cell);

// The steps both operations share, in the order they run.
Result<ImportFileKind> import_file_kind(const std::filesystem::path& path);
Result<std::string> read_import_bytes(const std::filesystem::path& path);
// Delimited text: BOM dropped, UTF-8 or the single-byte Turkish table,
// delimiter chosen among ; tab , and records split with double-quote quoting.
// UTF-16 text (told by its byte-order mark) is import_unreadable; past
// kImportMaxRows records or kImportMaxSheetBytes, import_too_large.
Result<std::vector<std::vector<std::string>>> read_delimited_rows(std::string_view bytes);
// The same as the grid of Text cells, which refer to the decoded text
// itself (valid UTF-8 is not copied at all).
Result<ImportSheet> read_delimited_sheet(std::string bytes);
// The number of records, under the same limits, without keeping them.
Result<std::uint64_t> count_delimited_records(std::string_view bytes);

// The building blocks of read_delimited_rows, exposed for their own tests.
std::string decode_import_text(std::string_view bytes);
// Appends bytes decoded one byte to one character by the import's
// single-byte table, whatever they are.
void append_single_byte_text(std::string& out, std::string_view bytes);
char choose_import_delimiter(std::string_view text);

// A workbook serial day (1900 or 1904 system) as a calendar date; nothing
// for serial 60 of the 1900 system and for dates outside 1900..2999.
std::optional<Date> workbook_serial_date(double serial, bool date1904);

}  // namespace ov
