// Import file reading: kind, bytes, digest, delimited text and the sheet grid of workbooks.
#include "services/import/read.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <span>
#include <system_error>

#include "core/unicode_text.h"
#include "services/import/workbook.h"
#include "storage/backup/manifest.h"
#include "storage/connection_files.h"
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

// The zip guard lives in the .xlsx opener, so it holds for zip content under
// any name, an .xls included.
Result<std::unique_ptr<ImportWorkbook>> open_import_workbook(std::string_view bytes, ImportFileKind kind) {
  if (is_encrypted_package(bytes)) return fail(password_protected());
  if (kind == ImportFileKind::Xls) {
    auto opened = open_xls_workbook(bytes);
    if (opened) return opened;
    if (opened.error().code == "import_password_protected") return opened;
  }
  return open_by_content(bytes);
}

std::string path_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  return is_valid_utf8(name) ? name : std::string("dosya");
}

// Whether a text holds only white space, looking no further than its first
// other character.
bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!is_white_space(next_scalar(text, pos))) return false;
  return true;
}

// The used range of a sheet: nothing but its bounds.
class BoundsSink final : public WorkbookCellSink {
 public:
  Status cell(const WorkbookCell& c) override {
    if (!any_) {
      first_ = last_ = c.row;
      any_ = true;
    } else {
      first_ = std::min(first_, c.row);
      last_ = std::max(last_, c.row);
    }
    return {};
  }
  std::uint64_t rows() const { return any_ ? std::uint64_t{last_} - first_ + 1 : 0; }

 private:
  bool any_ = false;
  std::uint32_t first_ = 0, last_ = 0;
};

// Gathers a sheet's cells while they arrive and keeps only what the file
// holds: a row's cells laid out from column A when they mostly fill it, else
// each beside its column, so a stray far cell costs itself and not the
// rectangle up to it. Refuses the sheet as soon as its row span passes the
// row limit or what it keeps passes the memory budget, so that neither a
// claim nor a hostile layout makes it allocate.
class GridBuilder final : public WorkbookCellSink {
 public:
  GridBuilder(bool date1904, std::uint64_t shared_bytes)
      : date1904_(date1904), shared_bytes_(shared_bytes), own_(std::make_shared<ImportTextStore>()) {}

  Status cell(const WorkbookCell& c) override {
    const ImportCell value = convert(c);
    if (!any_) {
      first_row_ = last_row_ = c.row;
      last_col_ = c.col;
      any_ = true;
    } else {
      first_row_ = std::min(first_row_, c.row);
      last_row_ = std::max(last_row_, c.row);
      last_col_ = std::max(last_col_, c.col);
    }
    const std::uint64_t span = std::uint64_t{last_row_} - first_row_ + 1;
    if (span > kImportMaxRows) return fail(too_large());
    if (!current_ || *current_ != c.row) {
      OV_TRY(flush());
      current_ = c.row;
    }
    OV_TRY(gather(c.col, value));
    return check_budget();
  }

  Result<ImportSheet> finish() {
    OV_TRY(flush());
    ImportSheet sheet;
    sheet.date1904 = date1904_;
    if (!any_) return sheet;
    if (!rows_in_order_) OV_TRY(merge_runs());
    const std::size_t width = std::size_t{last_col_} + 1;
    rows_.skip_rows(first_row_);
    rows_.reserve_rows(std::size_t{last_row_} - first_row_ + 1);
    auto run = runs_.begin();
    for (std::uint32_t r = first_row_;; ++r) {
      if (run != runs_.end() && run->row == r) {
        rows_.append(ImportRowView({run->cells, run->held}, run->columns, width));
        ++run;
      } else {
        rows_.append(ImportRowView({}, nullptr, width));
      }
      if (r == last_row_) break;
    }
    runs_ = {};
    sheet.rows = std::move(rows_).finish();
    sheet.texts.push_back(std::move(own_));
    return sheet;
  }

  ImportCell convert(const WorkbookCell& c) {
    switch (c.type) {
      case WorkbookCell::Type::Number:
        // No spreadsheet holds a number that is not finite; such bytes are damage.
        return std::isfinite(c.number) ? ImportCell::of_number(c.number) : ImportCell::empty();
      case WorkbookCell::Type::Text: {
        if (is_blank(c.text)) return ImportCell::empty();
        text_bytes_ += c.text.size();
        return ImportCell::of_text(c.shared ? c.text : own_->keep(c.text));
      }
      case WorkbookCell::Type::Boolean:
        return ImportCell::of_text(c.number != 0 ? "1" : "0");
      case WorkbookCell::Type::DateSerial: {
        auto date = workbook_serial_date(c.number, date1904_);
        return date ? ImportCell::of_date(*date) : ImportCell::empty();
      }
      case WorkbookCell::Type::Error:
        return ImportCell::empty();
    }
    return ImportCell::empty();
  }

  void add_shared(std::uint64_t bytes) { shared_bytes_ = std::max(shared_bytes_, bytes); }
  Status check() const { return check_budget(); }

 private:
  struct Placed {
    std::uint32_t column;
    std::uint32_t order = 0;  // where it came among its row's cells, set when they are sorted
    ImportCell cell;
  };
  // One row's cells as one piece of the file gave them; a row met again
  // later has a piece for each time.
  struct Run {
    std::uint32_t row;
    std::uint32_t seq;  // in the order the pieces came
    const ImportCell* cells;
    const std::uint32_t* columns;  // null: laid out from column A
    std::uint32_t held;
  };

  // Everything kept, and what the rows' table will take, within budget
  // with `extra` bytes more.
  Status check_budget(std::uint64_t extra = 0) const {
    const std::uint64_t table = any_ ? (std::uint64_t{last_row_} - first_row_ + 1) * sizeof(ImportRowView) : 0;
    const std::uint64_t held =
        rows_.bytes() + scratch_.capacity() * sizeof(Placed) + runs_.capacity() * sizeof(Run) + merging_;
    if (held + table + text_bytes_ + shared_bytes_ + extra > kImportMaxSheetBytes) return fail(too_large());
    return {};
  }

  // Room for one more element, the larger allocation checked before it is made.
  template <class T>
  Status room_for_one(std::vector<T>& v) {
    if (v.size() < v.capacity()) return {};
    const std::size_t capacity = std::max<std::size_t>(16, 2 * v.capacity());
    OV_TRY(check_budget((capacity - v.capacity()) * sizeof(T)));
    v.reserve(capacity);
    return {};
  }

  // Sorted by column, the last of each column's cells kept. An unstable
  // sort on the arrival order as well: a stable one would take a buffer
  // beside the budget.
  static void settle(std::vector<Placed>& placed) {
    for (std::size_t i = 0; i < placed.size(); ++i) placed[i].order = static_cast<std::uint32_t>(i);
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return a.column != b.column ? a.column < b.column : a.order < b.order;
    });
    std::size_t out = 0;
    for (const Placed& p : placed) {
      if (out > 0 && placed[out - 1].column == p.column) placed[out - 1] = p;
      else placed[out++] = p;
    }
    placed.resize(out);
  }

  // The current row's cells gather in column order as they mostly come; a
  // cell at the place of the one before replaces it, and cells out of order
  // are sorted out before the row grows.
  Status gather(std::uint32_t col, const ImportCell& value) {
    if (!scratch_.empty() && scratch_.back().column == col) {
      scratch_.back().cell = value;
      return {};
    }
    if (scratch_.size() == scratch_.capacity() && !in_order_) {
      settle(scratch_);
      in_order_ = true;
    }
    if (!scratch_.empty() && col < scratch_.back().column) in_order_ = false;
    OV_TRY(room_for_one(scratch_));
    scratch_.push_back(Placed{.column = col, .cell = value});
    return {};
  }

  Status flush() {
    if (!current_) return {};
    const std::uint32_t row = *current_;
    current_.reset();
    if (!in_order_) settle(scratch_);
    in_order_ = true;
    // A row below every row before is met for the first time; any other may
    // add to cells kept earlier, and its Empty cells then replace them.
    const bool first_time = !flushed_ || row > highest_;
    if (!first_time) rows_in_order_ = false;
    flushed_ = true;
    highest_ = std::max(highest_, row);
    OV_TRY(keep(row, scratch_, !first_time, runs_));
    scratch_.clear();
    return {};
  }

  // Stores a row's settled cells: from column A when that wastes little,
  // else with their columns.
  Status keep(std::uint32_t row, const std::vector<Placed>& placed, bool with_empty, std::vector<Run>& into) {
    std::size_t kept = 0;
    std::uint32_t last = 0;
    for (const Placed& p : placed) {
      if (!with_empty && p.cell.is_empty()) continue;
      ++kept;
      last = p.column;
    }
    if (kept == 0) return {};
    const std::size_t laid = std::size_t{last} + 1;
    // Empty places of a leading layout would hide cells kept before.
    const bool leading = with_empty ? laid == kept : laid <= 2 * kept + 8;
    OV_TRY(check_budget(leading ? laid * sizeof(ImportCell) : kept * (sizeof(ImportCell) + sizeof(std::uint32_t))));
    OV_TRY(room_for_one(into));
    const std::span<ImportCell> cells = rows_.new_cells(leading ? laid : kept);
    std::span<std::uint32_t> columns;
    if (!leading) columns = rows_.new_columns(kept);
    std::size_t at = 0;
    for (const Placed& p : placed) {
      if (!with_empty && p.cell.is_empty()) continue;
      if (leading) {
        cells[p.column] = p.cell;
      } else {
        cells[at] = p.cell;
        columns[at] = p.column;
        ++at;
      }
    }
    into.push_back(Run{row, static_cast<std::uint32_t>(into.size()), cells.data(), leading ? nullptr : columns.data(),
                       static_cast<std::uint32_t>(cells.size())});
    return {};
  }

  // Rows met more than once, or out of order: one piece per row, in row
  // order, a later cell of a row replacing an earlier one at its place.
  Status merge_runs() {
    std::ranges::sort(runs_, [](const Run& a, const Run& b) { return a.row != b.row ? a.row < b.row : a.seq < b.seq; });
    OV_TRY(check_budget(runs_.size() * sizeof(Run)));
    std::vector<Run> merged;
    merged.reserve(runs_.size());
    std::vector<Placed> cells;
    for (std::size_t i = 0; i < runs_.size();) {
      std::size_t j = i + 1;
      std::size_t count = runs_[i].held;
      for (; j < runs_.size() && runs_[j].row == runs_[i].row; ++j) count += runs_[j].held;
      // The row's cells, and the room their stable sort takes beside them.
      merging_ = merged.capacity() * sizeof(Run) + 2 * std::max(count, cells.capacity()) * sizeof(Placed);
      OV_TRY(check_budget());
      cells.clear();
      cells.reserve(count);
      for (std::size_t k = i; k < j; ++k) {
        const Run& run = runs_[k];
        for (std::uint32_t h = 0; h < run.held; ++h)
          cells.push_back(Placed{.column = run.columns ? run.columns[h] : h, .cell = run.cells[h]});
      }
      settle(cells);
      OV_TRY(keep(runs_[i].row, cells, false, merged));
      i = j;
    }
    runs_ = std::move(merged);
    merging_ = 0;
    return {};
  }

  bool date1904_;
  std::uint64_t shared_bytes_;
  std::shared_ptr<ImportTextStore> own_;
  ImportRowsBuilder rows_;
  std::vector<Run> runs_;
  std::vector<Placed> scratch_;
  bool in_order_ = true;
  std::optional<std::uint32_t> current_;
  bool flushed_ = false;
  std::uint32_t highest_ = 0;
  std::uint64_t merging_ = 0;  // what merging the pieces holds besides
  bool rows_in_order_ = true;
  bool any_ = false;
  std::uint32_t first_row_ = 0, last_row_ = 0, last_col_ = 0;
  std::uint64_t text_bytes_ = 0;
};

// The sheet a name chooses: the first for none or a blank one, else the one
// of exactly that name, trimmed.
Result<std::size_t> sheet_index(const std::vector<std::string>& names, const std::optional<std::string>& wanted) {
  if (names.empty()) return fail(unreadable());
  const std::string_view trimmed = wanted ? trim_white_space(*wanted) : std::string_view{};
  if (trimmed.empty()) return 0;
  const auto found = std::ranges::find(names, trimmed);
  if (found == names.end()) return fail(AppError::validation("import_sheet_not_found"));
  return static_cast<std::size_t>(found - names.begin());
}

// Reads the sheets of one open workbook for one call, each source once:
// the grid of the chosen sheet also gives its row count, and sheets that
// share a source share one count.
class SheetReader {
 public:
  explicit SheetReader(ImportWorkbook& workbook) : workbook_(workbook) {}

  Result<ImportSheet> grid(const std::optional<std::string>& wanted) {
    const std::size_t index = OV_TRY(sheet_index(workbook_.sheet_names(), wanted));
    GridBuilder builder(workbook_.date1904(), workbook_.held_bytes());
    OV_TRY(workbook_.read_sheet(index, builder));
    // A workbook may gather its shared text while the first sheet is read.
    builder.add_shared(workbook_.held_bytes());
    OV_TRY(builder.check());
    ImportSheet sheet = OV_TRY(builder.finish());
    if (auto texts = workbook_.shared_text()) sheet.texts.push_back(std::move(texts));
    rows_[workbook_.sheet_source(index)] = used_rows(sheet);
    return sheet;
  }

  // A sheet whose cells cannot be read counts 0 rows; the limits of the
  // whole workbook still end the call.
  Result<std::uint64_t> rows(std::size_t index) {
    const std::string source = workbook_.sheet_source(index);
    if (const auto known = rows_.find(source); known != rows_.end()) return known->second;
    BoundsSink bounds;
    const Status read = workbook_.read_sheet(index, bounds);
    if (!read && read.error().code == "import_too_large") return fail(read.error());
    const std::uint64_t count = read ? bounds.rows() : 0;
    rows_[source] = count;
    return count;
  }

 private:
  static std::uint64_t used_rows(const ImportSheet& sheet) {
    std::size_t first = 0;
    while (first < sheet.rows.size() && sheet.rows[first].empty()) ++first;
    return sheet.rows.size() - first;
  }

  ImportWorkbook& workbook_;
  std::map<std::string, std::uint64_t, std::less<>> rows_;
};

// Splitting delimited text into records: double-quote quoting, any of CR,
// LF, CRLF ending a record, lines holding nothing skipped. A field is handed
// on as a view into the text when it is one piece of it (almost always),
// else as a view of a scratch copy valid until the next field.
class DelimitedSplitter {
 public:
  DelimitedSplitter(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  // Sink: field(text, in_text, bytes so far) -> Status and end_record(). A
  // field is in the text when it is one piece of it, else a scratch copy
  // valid until the next field.
  template <class Sink>
  Status run(Sink& sink) {
    const std::size_t n = text_.size();
    std::size_t i = 0;
    bool field_start = true;
    while (i < n) {
      const char c = text_[i];
      if (field_start && c == '"') {
        any_ = true;
        field_start = false;
        ++i;
        // Quoted part: runs to the closing quote; a doubled quote is one quote.
        for (;;) {
          const std::size_t q = text_.find('"', i);
          if (q == std::string_view::npos) {
            append(i, n);
            i = n;
            break;
          }
          append(i, q);
          if (q + 1 < n && text_[q + 1] == '"') {
            append(q + 1, q + 2);
            i = q + 2;
            continue;
          }
          i = q + 1;
          break;
        }
        continue;
      }
      if (c == delimiter_) {
        any_ = true;
        OV_TRY(emit(sink));
        field_start = true;
        ++i;
        continue;
      }
      if (c == '\r' || c == '\n') {
        OV_TRY(end_record(sink));
        field_start = true;
        i += (c == '\r' && i + 1 < n && text_[i + 1] == '\n') ? 2 : 1;
        continue;
      }
      any_ = true;
      field_start = false;
      std::size_t j = i + 1;
      while (j < n && text_[j] != delimiter_ && text_[j] != '\n' && text_[j] != '\r') ++j;
      append(i, j);
      i = j;
    }
    return end_record(sink);
  }

 private:
  void append(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (!copied_) {
      if (begin_ == end_) {
        begin_ = from;
        end_ = to;
        return;
      }
      if (from == end_) {
        end_ = to;
        return;
      }
      scratch_.assign(text_.substr(begin_, end_ - begin_));
      copied_ = true;
    }
    scratch_.append(text_.substr(from, to - from));
  }

  template <class Sink>
  Status emit(Sink& sink) {
    const std::string_view field = copied_ ? std::string_view(scratch_) : text_.substr(begin_, end_ - begin_);
    bytes_ += sizeof(ImportCell) + field.size();
    if (bytes_ > kImportMaxSheetBytes) return fail(too_large());
    OV_TRY(sink.field(field, !copied_, bytes_));
    begin_ = end_ = 0;
    copied_ = false;
    return {};
  }

  template <class Sink>
  Status end_record(Sink& sink) {
    if (any_) {
      OV_TRY(emit(sink));
      if (records_ == kImportMaxRows) return fail(too_large());
      ++records_;
      sink.end_record();
    }
    begin_ = end_ = 0;
    copied_ = false;
    any_ = false;
    return {};
  }

  std::string_view text_;
  char delimiter_;
  std::size_t begin_ = 0, end_ = 0;  // the field as one piece of the text
  bool copied_ = false;              // else gathered in scratch_
  std::string scratch_;
  bool any_ = false;  // the current line holds something
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
};

// UTF-16 text files (what spreadsheets save as Unicode text) start with
// their byte-order mark; read as bytes they would be garbage.
bool is_utf16_text(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string_view without_utf8_bom(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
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

std::string two_digits(unsigned v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10 % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

}  // namespace

std::string_view ImportTextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  bytes_ += text.size();
  constexpr std::size_t kBlock = 64 * 1024;
  // Long texts get a block of their own; short ones share blocks.
  if (text.size() > kBlock / 4) return blocks_.emplace_back(text);
  if (!open_ || open_->capacity() - open_->size() < text.size()) {
    open_ = &blocks_.emplace_back();
    open_->reserve(kBlock);
  }
  const std::size_t at = open_->size();
  open_->append(text);
  return std::string_view(*open_).substr(at, text.size());
}

std::string_view ImportTextStore::adopt(std::string text) {
  bytes_ += text.size();
  return blocks_.emplace_back(std::move(text));
}

const ImportCell& ImportRowView::operator[](std::size_t column) const {
  static constexpr ImportCell kNothing{};
  if (!columns_) return column < held_ ? cells_[column] : kNothing;
  const std::uint32_t* end = columns_ + held_;
  const std::uint32_t* at = std::lower_bound(columns_, end, column);
  return at != end && *at == column ? cells_[at - columns_] : kNothing;
}

bool operator==(const ImportRowView& a, const ImportRowView& b) {
  if (a.size_ != b.size_) return false;
  // Held Empty cells are the same as none.
  std::size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    while (i < a.held_ && a.cells_[i].is_empty()) ++i;
    while (j < b.held_ && b.cells_[j].is_empty()) ++j;
    if (i == a.held_ || j == b.held_) return i == a.held_ && j == b.held_;
    if (a.held_column(i) != b.held_column(j) || !(a.cells_[i] == b.cells_[j])) return false;
  }
}

struct ImportRows::Storage {
  static constexpr std::size_t kCellBlock = 64 * 1024;
  static constexpr std::size_t kColumnBlock = 256 * 1024;

  std::size_t leading = 0;  // empty rows before the table
  std::vector<ImportRowView> table;
  std::size_t width = 0;
  // Blocks that never move once made, so views into them stay valid.
  std::deque<std::vector<ImportCell>> cells;
  std::vector<ImportCell>* open_cells = nullptr;
  std::deque<std::vector<std::uint32_t>> columns;
  std::vector<std::uint32_t>* open_columns = nullptr;
  std::uint64_t room = 0;

  // `count` more elements of a block: the open one, else a new one; a
  // request of more than a quarter block gets a block of its own.
  template <class T>
  std::span<T> take(std::deque<std::vector<T>>& blocks, std::vector<T>*& open, std::size_t block, std::size_t count) {
    if (count == 0) return {};
    std::vector<T>* into = open;
    if (count > block / 4) {
      into = &blocks.emplace_back();
      into->reserve(count);
    } else if (!open || open->capacity() - open->size() < count) {
      into = open = &blocks.emplace_back();
      into->reserve(block);
    }
    if (into->size() == 0) room += into->capacity() * sizeof(T);
    const std::size_t at = into->size();
    into->resize(at + count);
    return std::span<T>(*into).subspan(at, count);
  }
};

ImportRows::ImportRows(const std::vector<ImportRowCells>& rows) {
  ImportRowsBuilder builder;
  builder.reserve_rows(rows.size());
  for (const ImportRowCells& row : rows) {
    const std::span<ImportCell> room = builder.new_cells(row.size());
    std::ranges::copy(row, room.begin());
    builder.append(ImportRowView(room, nullptr, room.size()));
  }
  *this = std::move(builder).finish();
}

std::size_t ImportRows::size() const { return storage_ ? storage_->leading + storage_->table.size() : 0; }

ImportRowView ImportRows::operator[](std::size_t row) const {
  if (!storage_ || row < storage_->leading || row - storage_->leading >= storage_->table.size()) return {};
  return storage_->table[row - storage_->leading];
}

std::size_t ImportRows::width() const { return storage_ ? storage_->width : 0; }

std::uint64_t ImportRows::bytes() const {
  return storage_ ? storage_->room + storage_->table.capacity() * sizeof(ImportRowView) : 0;
}

bool operator==(const ImportRows& a, const ImportRows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r)
    if (!(a[r] == b[r])) return false;
  return true;
}

ImportRowsBuilder::ImportRowsBuilder() : storage_(std::make_unique<ImportRows::Storage>()) {}
ImportRowsBuilder::~ImportRowsBuilder() = default;
ImportRowsBuilder::ImportRowsBuilder(ImportRowsBuilder&&) noexcept = default;
ImportRowsBuilder& ImportRowsBuilder::operator=(ImportRowsBuilder&&) noexcept = default;

std::span<ImportCell> ImportRowsBuilder::new_cells(std::size_t count) {
  return storage_->take(storage_->cells, storage_->open_cells, ImportRows::Storage::kCellBlock, count);
}

std::span<std::uint32_t> ImportRowsBuilder::new_columns(std::size_t count) {
  return storage_->take(storage_->columns, storage_->open_columns, ImportRows::Storage::kColumnBlock, count);
}

void ImportRowsBuilder::skip_rows(std::size_t count) {
  if (storage_->table.empty()) storage_->leading += count;
  else storage_->table.resize(storage_->table.size() + count);
}

void ImportRowsBuilder::append(const ImportRowView& row) {
  storage_->width = std::max(storage_->width, row.size());
  storage_->table.push_back(row);
}

std::size_t ImportRowsBuilder::rows() const { return storage_->leading + storage_->table.size(); }

std::uint64_t ImportRowsBuilder::bytes() const {
  return storage_->room + storage_->table.capacity() * sizeof(ImportRowView);
}

void ImportRowsBuilder::reserve_rows(std::size_t count) { storage_->table.reserve(count); }

ImportRows ImportRowsBuilder::finish() && { return ImportRows(std::move(storage_)); }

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
  // The application's own database under another name is no import file,
  // and closing a stream of it would drop its connection's locks.
  if (opened_by_a_connection(path)) return fail(unreadable());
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

namespace {

char32_t single_byte_char(unsigned char u) {
  switch (u) {
    case 0x80: return U'\u20AC';
    case 0x85: return U'\u2026';
    case 0x91: return U'\u2018';
    case 0x92: return U'\u2019';
    case 0x93: return U'\u201C';
    case 0x94: return U'\u201D';
    case 0x96: return U'\u2013';
    case 0x97: return U'\u2014';
    case 0xD0: return U'\u011E';
    case 0xDD: return U'\u0130';
    case 0xDE: return U'\u015E';
    case 0xF0: return U'\u011F';
    case 0xFD: return U'\u0131';
    case 0xFE: return U'\u015F';
    default: return u;
  }
}

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

void append_single_byte_text(std::string& out, std::string_view bytes) {
  std::size_t size = 0;
  for (char b : bytes) size += utf8_length(single_byte_char(static_cast<unsigned char>(b)));
  out.reserve(out.size() + size);
  for (char b : bytes) append_utf8(out, single_byte_char(static_cast<unsigned char>(b)));
}

std::string decode_import_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  append_single_byte_text(out, bytes);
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

namespace {

// The decoded text of delimited bytes, refusing UTF-16.
Result<std::string> delimited_text(std::string_view bytes) {
  if (is_utf16_text(bytes)) return fail(unreadable());
  return decode_import_text(without_utf8_bom(bytes));
}

struct StringRowsSink {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> record;
  Status field(std::string_view text, bool, std::uint64_t) {
    record.emplace_back(text);
    return {};
  }
  void end_record() {
    rows.push_back(std::move(record));
    record.clear();
  }
};

struct CellRowsSink {
  ImportRowsBuilder& rows;
  ImportTextStore& store;
  ImportRowCells record;  // the record being read; its room counts with the rest
  Status field(std::string_view text, bool in_text, std::uint64_t bytes) {
    if (record.size() == record.capacity()) {
      const std::size_t capacity = std::max<std::size_t>(64, 2 * record.capacity());
      if (bytes + capacity * sizeof(ImportCell) > kImportMaxSheetBytes) return fail(too_large());
      record.reserve(capacity);
    }
    record.push_back(ImportCell::of_text(in_text ? text : store.keep(text)));
    return {};
  }
  void end_record() {
    const std::span<ImportCell> room = rows.new_cells(record.size());
    std::ranges::copy(record, room.begin());
    rows.append(ImportRowView(room, nullptr, room.size()));
    record.clear();
  }
};

}  // namespace

Result<std::vector<std::vector<std::string>>> read_delimited_rows(std::string_view bytes) {
  const std::string text = OV_TRY(delimited_text(bytes));
  StringRowsSink sink;
  OV_TRY(DelimitedSplitter(text, choose_import_delimiter(text)).run(sink));
  return std::move(sink.rows);
}

Result<std::uint64_t> count_delimited_records(std::string_view bytes) {
  if (is_utf16_text(bytes)) return fail(unreadable());
  const std::string_view body = without_utf8_bom(bytes);
  // Valid UTF-8 is split where it lies; only other text needs decoding first.
  std::string decoded;
  std::string_view text = body;
  if (!is_valid_utf8(body)) {
    append_single_byte_text(decoded, body);
    text = decoded;
  }
  struct Counter {
    std::uint64_t records = 0;
    Status field(std::string_view, bool, std::uint64_t) { return {}; }
    void end_record() { ++records; }
  } counter;
  OV_TRY(DelimitedSplitter(text, choose_import_delimiter(text)).run(counter));
  return counter.records;
}

Result<ImportSheet> read_delimited_sheet(std::string bytes) {
  if (is_utf16_text(bytes)) return fail(unreadable());
  auto store = std::make_shared<ImportTextStore>();
  std::string_view text;
  if (is_valid_utf8(without_utf8_bom(bytes))) {
    const std::size_t bom = bytes.size() - without_utf8_bom(bytes).size();
    text = store->adopt(std::move(bytes)).substr(bom);
  } else {
    std::string decoded;
    append_single_byte_text(decoded, without_utf8_bom(bytes));
    bytes = std::string();
    text = store->adopt(std::move(decoded));
  }
  ImportRowsBuilder rows;
  CellRowsSink sink{rows, *store, {}};
  OV_TRY(DelimitedSplitter(text, choose_import_delimiter(text)).run(sink));
  ImportSheet sheet;
  sheet.rows = std::move(rows).finish();
  sheet.texts.push_back(std::move(store));
  return sheet;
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

Result<LoadedImportFile> load_import_file(const std::filesystem::path& path) {
  LoadedImportFile file;
  file.kind = OV_TRY(import_file_kind(path));
  file.bytes = OV_TRY(read_import_bytes(path));
  file.name = path_name(path);
  file.file_hash = sha256_hex(std::as_bytes(std::span(file.bytes.data(), file.bytes.size())));
  return file;
}

namespace {

// What every reading starts from: the kind, name and, for a description, the digest.
ImportFileRead start_reading(const LoadedImportFile& file, bool describe) {
  // The import steps run on different worker threads, whose heaps keep what
  // an earlier reading freed; hand that back before this one allocates, so
  // the process holds one reading's memory at a time, not one per thread.
  malloc_trim(0);
  ImportFileRead out;
  out.info.kind = file.kind;
  out.info.name = file.name;
  if (describe) out.info.file_hash = file.file_hash;
  return out;
}

// Every sheet's name and used rows.
Status describe_sheets(ImportFileInfo& info, const ImportWorkbook& workbook, SheetReader& reader) {
  const auto& names = workbook.sheet_names();
  for (std::size_t i = 0; i < names.size(); ++i) info.sheets.push_back({names[i], OV_TRY(reader.rows(i))});
  return {};
}

}  // namespace

Result<ImportFileRead> read_loaded_import_file(LoadedImportFile& file, bool describe,
                                               const std::optional<std::optional<std::string>>& sheet) {
  ImportFileRead out = start_reading(file, describe);
  ImportFileInfo& info = out.info;
  if (info.kind == ImportFileKind::Csv) {
    if (sheet) {
      out.sheet = OV_TRY(read_delimited_sheet(std::move(file.bytes)));
      if (describe) info.sheets.push_back({"", out.sheet.rows.size()});
    } else {
      info.sheets.push_back({"", OV_TRY(count_delimited_records(file.bytes))});
    }
    return out;
  }
  const auto workbook = OV_TRY(open_import_workbook(file.bytes, info.kind));
  SheetReader reader(*workbook);
  if (sheet) out.sheet = OV_TRY(reader.grid(*sheet));
  if (describe) OV_TRY(describe_sheets(info, *workbook, reader));
  return out;
}

Result<DescribedImportFile> describe_loaded_import_file(LoadedImportFile& file, const std::filesystem::path& path) {
  const std::optional<std::string> first;
  if (file.kind == ImportFileKind::Csv) {
    const std::optional<std::optional<std::string>> wanted(std::in_place, first);
    if (auto both = read_loaded_import_file(file, true, wanted)) return DescribedImportFile{std::move(*both), true};
    file = OV_TRY(load_import_file(path));  // the sheet took the bytes
  } else {
    DescribedImportFile out{start_reading(file, true), true};
    const auto workbook = OV_TRY(open_import_workbook(file.bytes, file.kind));
    SheetReader reader(*workbook);
    auto sheet = reader.grid(first);
    if (sheet) {
      out.read.sheet = std::move(*sheet);
      OV_TRY(describe_sheets(out.read.info, *workbook, reader));
      return out;
    }
    // Read again, it would fail the same way: no second pass over a file
    // that already took all the time its limits allow.
    if (sheet.error().code == "import_too_large" && workbook->too_large_throughout()) return fail(sheet.error());
  }
  // The first sheet cannot be kept: the description alone, read afresh
  // under its own limits, as it reads without keeping cells.
  return DescribedImportFile{OV_TRY(read_loaded_import_file(file, true, std::nullopt)), false};
}

Result<std::size_t> import_sheet_index(const ImportFileInfo& info, const std::optional<std::string>& sheet) {
  if (info.kind == ImportFileKind::Csv) return 0;
  std::vector<std::string> names;
  for (const ImportSheetInfo& s : info.sheets) names.push_back(s.name);
  return sheet_index(names, sheet);
}

Result<ImportFileInfo> inspect_import_file(const std::filesystem::path& path) {
  LoadedImportFile file = OV_TRY(load_import_file(path));
  return std::move(OV_TRY(read_loaded_import_file(file, true, std::nullopt)).info);
}

Result<ImportSheet> read_import_sheet(const std::filesystem::path& path, const std::optional<std::string>& sheet) {
  LoadedImportFile file = OV_TRY(load_import_file(path));
  return std::move(OV_TRY(read_loaded_import_file(file, false, sheet)).sheet);
}

Result<ImportFileRead> read_import_file(const std::filesystem::path& path, const std::optional<std::string>& sheet) {
  LoadedImportFile file = OV_TRY(load_import_file(path));
  return read_loaded_import_file(file, true, sheet);
}

ImportFileSource& fresh_import_files() {
  class Fresh final : public ImportFileSource {
   public:
    Result<ImportFileInfo> describe(const std::filesystem::path& path) override { return inspect_import_file(path); }
    Result<std::shared_ptr<const ImportFileRead>> read(const std::filesystem::path& path,
                                                       const std::optional<std::string>& sheet) override {
      return std::make_shared<const ImportFileRead>(OV_TRY(read_import_file(path, sheet)));
    }
  };
  static Fresh fresh;
  return fresh;
}

std::string cell_text(const ImportCell& cell) {
  switch (cell.type()) {
    case ImportCell::Type::Empty:
      return {};
    case ImportCell::Type::Text:
      return std::string(trim_white_space(cell.text()));
    case ImportCell::Type::Number: {
      std::array<char, 512> buf{};
      const int n = std::snprintf(buf.data(), buf.size(), "%.6f", cell.number());
      std::string s(buf.data(), n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), buf.size() - 1) : 0);
      if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
      }
      std::ranges::replace(s, '.', ',');
      return s;
    }
    case ImportCell::Type::Date:
    {
      const Date date = cell.date();
      return two_digits(date.day) + "." + two_digits(date.month) + "." + std::to_string(date.year);
    }
  }
  return {};
}

}  // namespace ov
