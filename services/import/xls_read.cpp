// The .xls workbook reader of the import: BIFF8 (and the older BIFF5)
// records in the workbook stream of a compound file. It walks the records
// the file has and hands on the cells they hold; the size a sheet's
// dimension record claims is never looked at, strings are decoded once into
// the workbook's shared text, and every count and length is cut to the
// record that holds it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "services/import/code_page.h"
#include "services/import/compound_file.h"
#include "services/import/read.h"
#include "services/import/workbook.h"

namespace ov {
namespace {

AppError unreadable() { return AppError::validation("import_unreadable"); }
AppError too_large() { return AppError::validation("import_too_large"); }

enum Record : std::uint16_t {
  kFormula = 0x0006,
  // The record numbers a formula had in the two formats before; some
  // writers still use them, with the same layout as far as it is read here.
  kFormula3 = 0x0206,
  kFormula4 = 0x0406,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kCodePage = 0x0042,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

double f64_at(std::string_view b, std::size_t at) {
  std::uint64_t bits = std::uint64_t{le_u32(b, at)} | std::uint64_t{le_u32(b, at + 4)} << 32;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// An RK number: a 30-bit integer or the top 30 bits of a double, maybe
// divided by 100.
double rk_value(std::uint32_t rk) {
  double v = 0;
  if (rk & 2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

// Characters of a BIFF8 string: 16-bit little-endian units, or one byte per
// character (the low half of each unit) when the high bytes were left out.
void append_chars(std::string& out, std::string_view bytes, bool wide) {
  if (!wide) {
    for (char b : bytes) append_utf8(out, static_cast<unsigned char>(b));
    return;
  }
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = le_u16(bytes, i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = le_u16(bytes, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
    append_utf8(out, c);
  }
}

struct BiffRecord {
  std::uint16_t type = 0;
  std::string_view data;
};

// The records of a stream from one position on.
class RecordWalker {
 public:
  RecordWalker(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  std::optional<BiffRecord> next() {
    if (at_ + 4 > stream_.size()) return std::nullopt;
    BiffRecord r{le_u16(stream_, at_), {}};
    const std::size_t len = std::min<std::size_t>(le_u16(stream_, at_ + 2), stream_.size() - at_ - 4);
    r.data = stream_.substr(at_ + 4, len);
    at_ += 4 + len;
    return r;
  }
  // The next record's type, without moving on.
  std::optional<std::uint16_t> peek() const {
    if (at_ + 4 > stream_.size()) return std::nullopt;
    return le_u16(stream_, at_);
  }

 private:
  std::string_view stream_;
  std::size_t at_;
};

// Reads across a record and the CONTINUE records after it, as the shared
// string table needs: a string's characters may break at a record boundary,
// where the next piece starts with its own one-byte width flag. The pieces
// are taken from the walker one by one, as they are reached.
class ContinuedReader {
 public:
  ContinuedReader(std::string_view first, RecordWalker& walker) : piece_(first), walker_(walker) {}

  bool at_end() { return !skip_empty(); }
  std::optional<std::uint32_t> read(std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      if (!skip_empty()) return std::nullopt;
      v |= std::uint32_t{static_cast<unsigned char>(piece_[at_++])} << (8 * i);
    }
    return v;
  }
  bool skip(std::uint64_t bytes) {
    while (bytes > 0) {
      if (!skip_empty()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, piece_.size() - at_));
      at_ += take;
      bytes -= take;
    }
    return true;
  }
  // `count` bytes as they are, across records; false when cut short.
  bool bytes(std::string& out, std::uint64_t count) {
    while (count > 0) {
      if (!skip_empty()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece_.size() - at_));
      out.append(piece_.substr(at_, take));
      at_ += take;
      count -= take;
    }
    return true;
  }
  // `count` characters, starting with the given width; false when cut short.
  bool chars(std::string& out, std::uint32_t count, bool wide) {
    while (count > 0) {
      if (at_ >= piece_.size()) {
        // A new piece in the middle of a string opens with a width flag.
        if (!next_piece() || piece_.empty()) return false;
        wide = (static_cast<unsigned char>(piece_[at_++]) & 1) != 0;
        continue;
      }
      const std::size_t unit = wide ? 2 : 1;
      const std::size_t fit = (piece_.size() - at_) / unit;
      if (fit == 0) return false;
      const std::size_t take = std::min<std::size_t>(fit, count);
      append_chars(out, piece_.substr(at_, take * unit), wide);
      at_ += take * unit;
      count -= static_cast<std::uint32_t>(take);
    }
    return true;
  }

 private:
  bool next_piece() {
    if (walker_.peek() != kContinue) return false;
    piece_ = walker_.next()->data;
    at_ = 0;
    return true;
  }
  // Moves past exhausted pieces; false at the end of the last one.
  bool skip_empty() {
    while (at_ >= piece_.size())
      if (!next_piece()) return false;
    return true;
  }
  std::string_view piece_;
  std::size_t at_ = 0;
  RecordWalker& walker_;
};

class XlsWorkbook final : public ImportWorkbook {
 public:
  XlsWorkbook() : strings_(std::make_shared<ImportTextStore>()) {}

  Status open(std::string_view bytes) {
    auto file = CompoundFile::open(bytes);
    if (!file) return fail(unreadable());
    auto stream = file->stream(u"Workbook");
    if (!stream) stream = file->stream(u"Book");
    if (!stream) return fail(unreadable());
    stream_ = std::move(*stream);

    RecordWalker walker(stream_, 0);
    const auto bof = walker.next();
    if (!bof || bof->type != kBof) return fail(unreadable());
    const std::uint16_t version = le_u16(bof->data, 0);
    if (version == 0x0600) biff8_ = true;
    else if (version != 0x0500) return fail(unreadable());
    // BIFF5 text is in the code page the workbook names (Windows-1252 when
    // it names none); BIFF8 text carries its own encoding.
    if (!biff8_) {
      code_page_ = CodePageDecoder::open(globals_code_page().value_or(1252));
      if (!code_page_) return fail(unreadable());
    }
    while (auto r = walker.next()) {
      switch (r->type) {
        case kEof:
          styles_.resolve();
          return {};
        case kFilePass:
          return fail(AppError::validation("import_password_protected"));
        case kDateMode:
          date1904_ = le_u16(r->data, 0) != 0;
          break;
        case kXf:
          if (!hold(sizeof(int) + sizeof(void*))) return fail(too_large());
          styles_.add_style(le_u16(r->data, 2));
          break;
        case kFormat: {
          ContinuedReader in(r->data, walker);
          OV_TRY(read_format(in));
          break;
        }
        case kBoundSheet: {
          ContinuedReader in(r->data, walker);
          OV_TRY(read_bound_sheet(r->data, in));
          break;
        }
        case kSst: {
          ContinuedReader in(r->data, walker);
          OV_TRY(read_shared_strings(in));
          break;
        }
        default:
          break;
      }
    }
    styles_.resolve();
    return {};  // a stream cut short before its end record keeps what it had
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }
  bool date1904() const override { return date1904_; }
  std::string sheet_source(std::size_t index) const override {
    return index < offsets_.size() ? std::to_string(offsets_[index]) : "";
  }
  std::shared_ptr<const ImportTextStore> shared_text() const override { return strings_; }
  std::uint64_t held_bytes() const override { return held_; }

  Status read_sheet(std::size_t index, WorkbookCellSink& sink) override {
    if (index >= offsets_.size() || offsets_[index] >= stream_.size()) return fail(unreadable());
    RecordWalker walker(stream_, offsets_[index]);
    const auto bof = walker.next();
    if (!bof || bof->type != kBof) return fail(unreadable());
    int depth = 1;  // charts embedded in a sheet bring their own BOF and EOF
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pending;  // a formula whose text follows
    std::string text;
    while (depth > 0) {
      const auto r = walker.next();
      if (!r) break;
      if (r->type == kBof) {
        ++depth;
        continue;
      }
      if (r->type == kEof) {
        --depth;
        continue;
      }
      if (depth != 1) continue;
      const std::string_view d = r->data;
      const std::uint32_t row = le_u16(d, 0);
      const std::uint32_t col = le_u16(d, 2);
      const std::uint16_t xf = le_u16(d, 4);
      switch (r->type) {
        case kNumber:
          if (d.size() < 14) break;
          OV_TRY(sink.cell(styles_.cell(row, col, xf, f64_at(d, 6), text)));
          break;
        case kRk:
          if (d.size() < 10) break;
          OV_TRY(sink.cell(styles_.cell(row, col, xf, rk_value(le_u32(d, 6)), text)));
          break;
        case kMulRk: {
          if (d.size() < 6) break;
          const std::size_t count = (d.size() - 6) / 6;
          for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = 4 + 6 * i;
            OV_TRY(sink.cell(styles_.cell(row, static_cast<std::uint32_t>(col + i), le_u16(d, at),
                                          rk_value(le_u32(d, at + 2)), text)));
          }
          break;
        }
        case kBoolErr: {
          if (d.size() < 8) break;
          WorkbookCell cell{row, col, WorkbookCell::Type::Boolean, d[6] != 0 ? 1.0 : 0.0, {}, false};
          if (d[7] != 0) cell.type = WorkbookCell::Type::Error;
          OV_TRY(sink.cell(cell));
          break;
        }
        case kLabelSst: {
          if (d.size() < 10) break;
          const std::uint32_t i = le_u32(d, 6);
          if (i >= index_.size()) return fail(unreadable());
          OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Text, 0, index_[i], true}));
          break;
        }
        case kLabel:
        case kRString: {
          if (d.size() < 8) break;
          ContinuedReader in(d, walker);
          text.clear();
          in.skip(6);
          read_string(in, 2, text);
          OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Text, 0, text, false}));
          break;
        }
        case kFormula:
        case kFormula3:
        case kFormula4: {
          pending.reset();
          if (d.size() < 14) break;
          if (static_cast<unsigned char>(d[12]) == 0xFF && static_cast<unsigned char>(d[13]) == 0xFF) {
            switch (d[6]) {
              case 0: pending.emplace(row, col); break;
              case 1: OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Boolean, d[8] != 0 ? 1.0 : 0.0, {}, false})); break;
              case 2: OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Error, 0, {}, false})); break;
              case 3: OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Text, 0, {}, false})); break;
              default: break;
            }
          } else {
            OV_TRY(sink.cell(styles_.cell(row, col, xf, f64_at(d, 6), text)));
          }
          break;
        }
        case kString: {
          if (!pending) break;
          // A long result goes on in CONTINUE records.
          ContinuedReader in(d, walker);
          text.clear();
          read_string(in, 2, text);
          OV_TRY(sink.cell(WorkbookCell{pending->first, pending->second, WorkbookCell::Type::Text, 0, text, false}));
          pending.reset();
          break;
        }
        default:
          break;
      }
    }
    return {};
  }

 private:
  bool hold(std::uint64_t bytes) {
    held_ += bytes;
    return held_ <= kImportMaxSheetBytes;
  }

  // The code page the workbook globals name, if any: the record comes
  // early, but the text of records before it is decoded by it too.
  std::optional<std::uint16_t> globals_code_page() const {
    RecordWalker walker(stream_, 0);
    while (const auto r = walker.next()) {
      if (r->type == kCodePage && r->data.size() >= 2) return le_u16(r->data, 0);
      if (r->type == kEof) break;
    }
    return std::nullopt;
  }

  // One string where `in` stands: its character count of `count_bytes`
  // bytes, then in BIFF8 an option byte (announcing the counts of rich-text
  // runs and extended data that follow the characters) and the characters,
  // whose width may change at each CONTINUE record they run into; in BIFF5
  // bytes of the workbook's code page. False when the records end first;
  // `out` then holds what there was. Runs and extended data are skipped
  // only when `skip_after` (the next string of a table follows them).
  bool read_string(ContinuedReader& in, std::size_t count_bytes, std::string& out, bool skip_after = false) {
    const auto count = in.read(count_bytes);
    if (!count) return false;
    if (!biff8_) {
      std::string raw;
      const bool whole = in.bytes(raw, *count);
      code_page_->append(out, raw);
      return whole;
    }
    const auto flags = in.read(1);
    if (!flags) return false;
    std::uint32_t runs = 0, extended = 0;
    if (*flags & 0x08) {
      const auto r = in.read(2);
      if (!r) return false;
      runs = *r;
    }
    if (*flags & 0x04) {
      const auto e = in.read(4);
      if (!e) return false;
      extended = *e;
    }
    if (!in.chars(out, *count, (*flags & 1) != 0)) return false;
    return !skip_after || in.skip(std::uint64_t{runs} * 4 + extended);
  }

  // A format: its number and its code, whose count takes two bytes in BIFF8
  // and one in BIFF5.
  Status read_format(ContinuedReader& in) {
    const auto id = in.read(2);
    if (!id) return {};
    std::string code;
    read_string(in, biff8_ ? 2 : 1, code);
    if (!hold(code.size() + 64)) return fail(too_large());
    styles_.define(static_cast<int>(*id), code);
    return {};
  }

  Status read_bound_sheet(std::string_view d, ContinuedReader& in) {
    if (d.size() < 7 || !in.skip(6)) return {};
    std::string name;
    read_string(in, 1, name);
    if (!hold(name.size() + 64)) return fail(too_large());
    names_.push_back(std::move(name));
    offsets_.push_back(le_u32(d, 0));
    return {};
  }

  // The shared string table. Its counts are claims: strings are read while
  // the records hold them, and what they take counts against the budget.
  Status read_shared_strings(ContinuedReader& in) {
    if (!in.read(4) || !in.read(4)) return {};
    std::string text;
    while (!in.at_end()) {
      text.clear();
      const bool whole = read_string(in, 2, text, true);
      if (!whole && text.empty()) break;
      if (!hold(text.size() + sizeof(std::string_view))) return fail(too_large());
      index_.push_back(strings_->keep(text));
      if (!whole) break;
    }
    return {};
  }

  std::string stream_;
  bool biff8_ = false;
  std::optional<CodePageDecoder> code_page_;  // BIFF5 only
  bool date1904_ = false;
  std::uint64_t held_ = 0;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> offsets_;  // of each sheet's BOF record in the stream
  NumberStyles styles_;
  std::shared_ptr<ImportTextStore> strings_;
  // A deque: it grows without moving, so the table never needs twice its size.
  std::deque<std::string_view> index_;
};

}  // namespace

Result<std::unique_ptr<ImportWorkbook>> open_xls_workbook(std::string_view bytes) {
  auto workbook = std::make_unique<XlsWorkbook>();
  OV_TRY(workbook->open(bytes));
  return std::unique_ptr<ImportWorkbook>(std::move(workbook));
}

}  // namespace ov
