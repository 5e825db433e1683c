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
#include "services/import/compound_file.h"
#include "services/import/read.h"
#include "services/import/workbook.h"

namespace ov {
namespace {

AppError unreadable() { return AppError::validation("import_unreadable"); }
AppError too_large() { return AppError::validation("import_too_large"); }

enum Record : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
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
    while (auto r = walker.next()) {
      switch (r->type) {
        case kEof:
          return {};
        case kFilePass:
          return fail(AppError::validation("import_password_protected"));
        case kDateMode:
          date1904_ = le_u16(r->data, 0) != 0;
          break;
        case kXf:
          if (!hold(sizeof(std::uint16_t))) return fail(too_large());
          xf_formats_.push_back(le_u16(r->data, 2));
          break;
        case kFormat:
          OV_TRY(read_format(r->data));
          break;
        case kBoundSheet:
          OV_TRY(read_bound_sheet(r->data));
          break;
        case kSst: {
          ContinuedReader in(r->data, walker);
          OV_TRY(read_shared_strings(in));
          break;
        }
        default:
          break;
      }
    }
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
          OV_TRY(sink.cell(number_cell(row, col, xf, f64_at(d, 6))));
          break;
        case kRk:
          if (d.size() < 10) break;
          OV_TRY(sink.cell(number_cell(row, col, xf, rk_value(le_u32(d, 6)))));
          break;
        case kMulRk: {
          if (d.size() < 6) break;
          const std::size_t count = (d.size() - 6) / 6;
          for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = 4 + 6 * i;
            OV_TRY(sink.cell(number_cell(row, static_cast<std::uint32_t>(col + i), le_u16(d, at), rk_value(le_u32(d, at + 2)))));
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
        case kRString:
          if (d.size() < 8) break;
          text.clear();
          string_at(d, 6, text);
          OV_TRY(sink.cell(WorkbookCell{row, col, WorkbookCell::Type::Text, 0, text, false}));
          break;
        case kFormula: {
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
            OV_TRY(sink.cell(number_cell(row, col, xf, f64_at(d, 6))));
          }
          break;
        }
        case kString:
          if (!pending) break;
          text.clear();
          string_at(d, 0, text);
          OV_TRY(sink.cell(WorkbookCell{pending->first, pending->second, WorkbookCell::Type::Text, 0, text, false}));
          pending.reset();
          break;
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

  WorkbookCell number_cell(std::uint32_t row, std::uint32_t col, std::uint16_t xf, double value) const {
    WorkbookCell cell{row, col, WorkbookCell::Type::Number, value, {}, false};
    if (xf < xf_formats_.size()) {
      const std::uint16_t format = xf_formats_[xf];
      const auto custom = date_formats_.find(format);
      if (custom != date_formats_.end() ? custom->second : builtin_date_format(format))
        cell.type = WorkbookCell::Type::DateSerial;
    }
    return cell;
  }

  // A string of a cell or format record: a 16-bit count, then in BIFF8 a
  // width flag and the characters (rich-text runs and extended data, which
  // follow them, are not text); in BIFF5 bytes of the single-byte table.
  // Whatever lies beyond the record is left out.
  void string_at(std::string_view d, std::size_t at, std::string& out) const {
    const std::size_t count = le_u16(d, at);
    if (!biff8_) {
      append_single_byte_text(out, d.substr(std::min(d.size(), at + 2), count));
      return;
    }
    const std::uint8_t flags = at + 2 < d.size() ? static_cast<std::uint8_t>(d[at + 2]) : 0;
    std::size_t start = at + 3;
    if (flags & 0x08) start += 2;  // rich-text run count
    if (flags & 0x04) start += 4;  // extended data size
    const bool wide = (flags & 1) != 0;
    append_chars(out, d.substr(std::min(d.size(), start), count * (wide ? 2 : 1)), wide);
  }

  Status read_format(std::string_view d) {
    if (d.size() < 3) return {};
    std::string code;
    if (biff8_) {
      string_at(d, 2, code);
    } else {
      append_single_byte_text(code, d.substr(3, static_cast<unsigned char>(d[2])));
    }
    if (!hold(code.size() + 64)) return fail(too_large());
    date_formats_[le_u16(d, 0)] = custom_date_format(code);
    return {};
  }

  Status read_bound_sheet(std::string_view d) {
    if (d.size() < 7) return {};
    std::string name;
    const std::size_t count = static_cast<unsigned char>(d[6]);
    if (biff8_) {
      const bool wide = d.size() > 7 && (static_cast<unsigned char>(d[7]) & 1) != 0;
      append_chars(name, d.substr(std::min<std::size_t>(d.size(), 8), count * (wide ? 2 : 1)), wide);
    } else {
      append_single_byte_text(name, d.substr(7, count));
    }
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
      const auto count = in.read(2);
      const auto flags = in.read(1);
      if (!count || !flags) break;
      std::uint32_t runs = 0, extended = 0;
      if (*flags & 0x08) {
        const auto r = in.read(2);
        if (!r) break;
        runs = *r;
      }
      if (*flags & 0x04) {
        const auto e = in.read(4);
        if (!e) break;
        extended = *e;
      }
      text.clear();
      const bool whole = in.chars(text, *count, (*flags & 1) != 0);
      if (!hold(text.size() + sizeof(std::string_view))) return fail(too_large());
      index_.push_back(strings_->keep(text));
      if (!whole || !in.skip(std::uint64_t{runs} * 4 + extended)) break;
    }
    return {};
  }

  std::string stream_;
  bool biff8_ = false;
  bool date1904_ = false;
  std::uint64_t held_ = 0;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> offsets_;  // of each sheet's BOF record in the stream
  std::vector<std::uint16_t> xf_formats_;
  std::map<std::uint16_t, bool> date_formats_;  // format records: shows a date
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
