// A small reader of .xlsx workbooks for the import: the archive guard, the
// workbook's sheets and date system, shared strings, the styles that mark
// date cells, and one worksheet's cells. Every part is inflated piece by
// piece straight into the XML parser, never whole and never into a buffer
// sized by what the archive claims; what the parts really inflate to counts
// against the archive limit, and what the reader keeps against the budget.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/import/read.h"
#include "services/import/workbook.h"

namespace ov {
namespace {

AppError unreadable() { return AppError::validation("import_unreadable"); }
AppError too_large() { return AppError::validation("import_too_large"); }

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The archive over the bytes, which must outlive it.
ZipHandle open_zip(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) zip_source_free(source);
  zip_error_fini(&error);
  return ZipHandle(archive);
}

// The entry count and the sizes the archive records for its entries.
Status check_archive(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return fail(unreadable());
  if (static_cast<std::uint64_t>(count) > kImportMaxZipEntries) return fail(too_large());
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    ZipFile file(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0));
    if (!file || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return fail(unreadable());
    if (__builtin_add_overflow(total, st.size, &total)) total = UINT64_MAX;
    if (total > kImportMaxZipBytes) return fail(too_large());
  }
  return {};
}

// ---- XML walking -------------------------------------------------------

// The element or attribute name without a namespace prefix ("x:c" is "c").
std::string_view local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The value of the attribute with that local name, or null.
const char* attribute(const char** atts, std::string_view name) {
  for (int i = 0; atts[i] && atts[i + 1]; i += 2)
    if (local_name(atts[i]) == name) return atts[i + 1];
  return nullptr;
}

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view, const char**) {}
  virtual void end(std::string_view) {}
  virtual void text(std::string_view) {}

  // Ends the parse with this failure.
  void stop(AppError error) {
    if (!failure) failure = std::move(error);
    if (parser) XML_StopParser(parser, XML_FALSE);
  }
  // Appends to a text the handler gathers, as long as it stays within
  // budget; its room never grows past the budget either.
  void gather(std::string& into, std::string_view piece) {
    const std::size_t need = into.size() + piece.size();
    if (need > kImportMaxSheetBytes) return stop(too_large());
    if (need > into.capacity())
      into.reserve(std::min<std::size_t>(std::max(need, 2 * into.capacity()), kImportMaxSheetBytes));
    into.append(piece);
  }

  XML_Parser parser = nullptr;
  std::optional<AppError> failure;
};

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

XML_Parser make_parser(XmlHandler& handler) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return nullptr;
  handler.parser = parser;
  XML_SetUserData(parser, &handler);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto* h = static_cast<XmlHandler*>(data);
        if (!h->failure) h->start(local_name(name), atts);
      },
      [](void* data, const XML_Char* name) {
        auto* h = static_cast<XmlHandler*>(data);
        if (!h->failure) h->end(local_name(name));
      });
  // Workbook parts never carry a document type; refusing one keeps entity
  // expansion out of reach.
  XML_SetStartDoctypeDeclHandler(parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<XmlHandler*>(data)->stop(unreadable());
  });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto* h = static_cast<XmlHandler*>(data);
    if (!h->failure) h->text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  return parser;
}

// ---- Part names --------------------------------------------------------

std::string folder_of(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target against the folder of its source part.
std::string resolve_target(const std::string& folder, const std::string& target) {
  std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string piece = joined.substr(start, slash - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string rels_of(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::optional<long long> to_integer(std::string_view s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> to_double(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "C3" → (row 2, column 2).
bool parse_cell_ref(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
    if (c > 16384) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  auto r = to_integer(ref.substr(i));
  if (!r || *r < 1 || *r > 1'048'576) return false;
  row = static_cast<std::uint32_t>(*r - 1);
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

// ---- The parts' handlers -------------------------------------------------

// What the workbook keeps besides the file's bytes, against the budget.
struct Held {
  std::uint64_t bytes = 0;
  bool add(std::uint64_t n) {
    bytes += n;
    return bytes <= kImportMaxSheetBytes;
  }
};

// The largest sheet the format has: cells past it come from no real workbook.
constexpr std::uint32_t kMaxSheetRows = 1'048'576;
constexpr std::uint32_t kMaxSheetColumns = 16'384;

struct Relationship {
  std::string type;
  std::string target;  // resolved part name
};

class RelationshipsHandler final : public XmlHandler {
 public:
  RelationshipsHandler(std::string folder, std::map<std::string, Relationship, std::less<>>& out, Held& held)
      : folder_(std::move(folder)), out_(out), held_(held) {}

  void start(std::string_view name, const char** a) override {
    if (name != "Relationship") return;
    const char* id = attribute(a, "Id");
    const char* target = attribute(a, "Target");
    const char* type = attribute(a, "Type");
    if (!id || !target) return;
    if (const char* mode = attribute(a, "TargetMode"); mode && std::string_view(mode) == "External") return;
    Relationship rel{type ? type : "", resolve_target(folder_, target)};
    if (!held_.add(std::strlen(id) + rel.type.size() + rel.target.size() + 128)) return stop(too_large());
    out_[id] = std::move(rel);
  }

 private:
  std::string folder_;
  std::map<std::string, Relationship, std::less<>>& out_;
  Held& held_;
};

class StylesHandler final : public XmlHandler {
 public:
  StylesHandler(std::vector<bool>& date_styles, Held& held) : date_styles_(date_styles), held_(held) {}

  void start(std::string_view name, const char** a) override {
    if (name == "numFmt") {
      const char* id = attribute(a, "numFmtId");
      const char* code = attribute(a, "formatCode");
      if (!id || !code) return;
      if (auto v = to_integer(id)) {
        if (!held_.add(64)) return stop(too_large());
        custom_[*v] = custom_date_format(code);
      }
    } else if (name == "cellXfs") {
      in_xfs_ = true;
    } else if (name == "xf" && in_xfs_) {
      bool date = false;
      if (const char* id = attribute(a, "numFmtId"))
        if (auto v = to_integer(id)) {
          const auto c = custom_.find(*v);
          date = c != custom_.end() ? c->second : builtin_date_format(static_cast<int>(*v));
        }
      if (!held_.add(1)) return stop(too_large());
      date_styles_.push_back(date);
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs") in_xfs_ = false;
  }

 private:
  std::vector<bool>& date_styles_;
  Held& held_;
  std::map<long long, bool> custom_;
  bool in_xfs_ = false;
};

class SharedStringsHandler final : public XmlHandler {
 public:
  SharedStringsHandler(ImportTextStore& store, std::deque<std::string_view>& index, Held& held)
      : store_(store), index_(index), held_(held) {}

  void start(std::string_view name, const char**) override {
    if (name == "si") {
      close();
      open_ = true;
    } else if (name == "rPh") {
      ++skip_;
    } else if (name == "t" && skip_ == 0) {
      in_t_ = true;
    }
  }
  void end(std::string_view name) override {
    if (name == "rPh") --skip_;
    else if (name == "t") in_t_ = false;
    else if (name == "si") close();
  }
  void text(std::string_view s) override {
    if (in_t_ && open_) gather(current_, s);
  }
  // The string still open when the part ends.
  void close() {
    if (!open_) return;
    open_ = false;
    if (!held_.add(current_.size() + sizeof(std::string_view))) return stop(too_large());
    index_.push_back(store_.keep(current_));
    current_.clear();
  }

 private:
  ImportTextStore& store_;
  std::deque<std::string_view>& index_;
  Held& held_;
  std::string current_;
  bool open_ = false;
  int skip_ = 0;  // inside phonetic runs, which are not part of the text
  bool in_t_ = false;
};

class XlsxWorkbook;

class WorksheetHandler final : public XmlHandler {
 public:
  WorksheetHandler(const std::deque<std::string_view>& strings, const std::vector<bool>& date_styles,
                   WorkbookCellSink& sink)
      : strings_(strings), date_styles_(date_styles), sink_(sink) {}

  void start(std::string_view name, const char** a) override {
    if (name == "row") {
      if (const char* r = attribute(a, "r"))
        if (auto v = to_integer(r); v && *v >= 1 && *v <= 1'048'576) next_row_ = static_cast<std::uint32_t>(*v - 1);
      next_col_ = 0;
    } else if (name == "c") {
      in_cell_ = true;
      has_value_ = false;
      value_.clear();
      inline_text_.clear();
      row_ = next_row_;
      col_ = next_col_;
      if (const char* r = attribute(a, "r")) {
        if (!parse_cell_ref(r, row_, col_)) return stop(unreadable());
      } else if (row_ >= kMaxSheetRows || col_ >= kMaxSheetColumns) {
        return stop(unreadable());
      }
      const char* t = attribute(a, "t");
      type_ = t ? t : "n";
      style_ = 0;
      if (const char* s = attribute(a, "s"))
        if (auto v = to_integer(s); v && *v >= 0) style_ = static_cast<std::size_t>(*v);
    } else if (in_cell_ && name == "v") {
      in_value_ = true;
      has_value_ = true;
    } else if (in_cell_ && name == "is") {
      in_inline_ = true;
      has_value_ = true;
    } else if (in_inline_ && name == "rPh") {
      ++phonetic_;
    } else if (in_inline_ && name == "t" && phonetic_ == 0) {
      in_inline_t_ = true;
    }
  }

  void end(std::string_view name) override {
    if (name == "v") {
      in_value_ = false;
    } else if (name == "t") {
      in_inline_t_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "is") {
      in_inline_ = false;
    } else if (name == "row") {
      ++next_row_;
    } else if (name == "c" && in_cell_) {
      // Row and column counters step back to the cell's own place, so
      // "row" closing moves on from the last cell's row.
      in_cell_ = false;
      next_row_ = row_;
      next_col_ = col_ + 1;
      if (has_value_) emit();
    }
  }

  void text(std::string_view s) override {
    if (in_value_) gather(value_, s);
    else if (in_inline_t_) gather(inline_text_, s);
  }

 private:
  void emit() {
    WorkbookCell cell;
    cell.row = row_;
    cell.col = col_;
    if (type_ == "s") {
      const auto i = to_integer(value_);
      if (!i || *i < 0 || static_cast<std::size_t>(*i) >= strings_.size()) return stop(unreadable());
      cell.type = WorkbookCell::Type::Text;
      cell.text = strings_[static_cast<std::size_t>(*i)];
      cell.shared = true;
    } else if (type_ == "inlineStr") {
      cell.type = WorkbookCell::Type::Text;
      cell.text = inline_text_;
    } else if (type_ == "str" || type_ == "d") {
      cell.type = WorkbookCell::Type::Text;
      cell.text = value_;
    } else if (type_ == "b") {
      cell.type = WorkbookCell::Type::Boolean;
      cell.number = value_ == "1" || value_ == "true" ? 1 : 0;
    } else if (type_ == "e") {
      cell.type = WorkbookCell::Type::Error;
    } else if (const auto v = to_double(value_)) {
      cell.number = *v;
      const bool date = style_ < date_styles_.size() && date_styles_[style_];
      cell.type = date ? WorkbookCell::Type::DateSerial : WorkbookCell::Type::Number;
    } else {
      cell.type = WorkbookCell::Type::Error;
    }
    if (Status s = sink_.cell(cell); !s) stop(s.error());
  }

  const std::deque<std::string_view>& strings_;
  const std::vector<bool>& date_styles_;
  WorkbookCellSink& sink_;
  std::uint32_t next_row_ = 0, next_col_ = 0;
  bool in_cell_ = false, in_value_ = false, in_inline_ = false, in_inline_t_ = false;
  int phonetic_ = 0;
  std::uint32_t row_ = 0, col_ = 0;
  std::string type_, value_, inline_text_;
  std::size_t style_ = 0;
  bool has_value_ = false;
};

class XlsxWorkbook final : public ImportWorkbook {
 public:
  // The bytes must outlive the workbook.
  explicit XlsxWorkbook(ZipHandle zip) : zip_(std::move(zip)), strings_(std::make_shared<ImportTextStore>()) {}

  Status load() {
    std::map<std::string, Relationship, std::less<>> root;
    OV_TRY(read_relationships("", root));
    std::string workbook_part = "xl/workbook.xml";
    for (const auto& [id, rel] : root)
      if (ends_with(rel.type, "/officeDocument")) workbook_part = rel.target;
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    struct WorkbookHandler final : XmlHandler {
      XlsxWorkbook& self;
      std::vector<std::pair<std::string, std::string>>& sheets;
      WorkbookHandler(XlsxWorkbook& s, std::vector<std::pair<std::string, std::string>>& out) : self(s), sheets(out) {}
      void start(std::string_view name, const char** a) override {
        if (name == "workbookPr") {
          const char* d = attribute(a, "date1904");
          self.date1904_ = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        } else if (name == "sheet") {
          const char* n = attribute(a, "name");
          const char* id = attribute(a, "id");
          std::pair<std::string, std::string> sheet{n ? n : "", id ? id : ""};
          if (!self.held_.add(2 * sheet.first.size() + sheet.second.size() + 128)) return stop(too_large());
          sheets.push_back(std::move(sheet));
        }
      }
    } handler(*this, sheets);
    const bool found = OV_TRY(parse_part(workbook_part, handler));
    if (!found) return fail(unreadable());
    std::map<std::string, Relationship, std::less<>> rels;
    OV_TRY(read_relationships(workbook_part, rels));
    for (const auto& [id, rel] : rels) {
      if (ends_with(rel.type, "/styles")) styles_part_ = rel.target;
      if (ends_with(rel.type, "/sharedStrings")) strings_part_ = rel.target;
    }
    for (auto& [name, id] : sheets) {
      names_.push_back(std::move(name));
      const auto rel = rels.find(id);
      parts_.push_back(rel == rels.end() ? std::string() : rel->second.target);
    }
    return {};
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }
  bool date1904() const override { return date1904_; }
  std::string sheet_source(std::size_t index) const override { return index < parts_.size() ? parts_[index] : ""; }
  std::shared_ptr<const ImportTextStore> shared_text() const override { return strings_; }
  std::uint64_t held_bytes() const override { return held_.bytes; }

  Status read_sheet(std::size_t index, WorkbookCellSink& sink) override {
    OV_TRY(load_shared_parts());
    if (index >= parts_.size() || parts_[index].empty()) return fail(unreadable());
    WorksheetHandler handler(index_, date_styles_, sink);
    const bool found = OV_TRY(parse_part(parts_[index], handler));
    if (!found) return fail(unreadable());
    return {};
  }

 private:
  // Streams one part through the handler; false when the archive has no
  // such part. Malformed XML is import_unreadable, unless the handler
  // stopped the parse with its own failure.
  Result<bool> parse_part(const std::string& name, XmlHandler& handler) {
    const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), 0);
    if (index < 0) return false;
    ZipFile file(zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) return fail(unreadable());
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(make_parser(handler));
    if (!parser) return fail(unreadable());
    struct Detach {
      XmlHandler& h;
      ~Detach() { h.parser = nullptr; }
    } detach{handler};
    auto parse = [&](const char* data, int len, bool last) -> Status {
      if (XML_Parse(parser.get(), data, len, last) == XML_STATUS_OK) return {};
      return fail(handler.failure ? *handler.failure : unreadable());
    };
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buffer_.data(), buffer_.size());
      if (n < 0) return fail(unreadable());
      if (n == 0) break;
      inflated_ += static_cast<std::uint64_t>(n);
      if (inflated_ > kImportMaxZipBytes) return fail(too_large());
      OV_TRY(parse(buffer_.data(), static_cast<int>(n), false));
    }
    OV_TRY(parse(nullptr, 0, true));
    return true;
  }

  Status read_relationships(const std::string& part, std::map<std::string, Relationship, std::less<>>& out) {
    RelationshipsHandler handler(folder_of(part), out, held_);
    auto read = parse_part(rels_of(part), handler);
    // A damaged list of relationships leaves the defaults; the limits still hold.
    if (!read && read.error().code == "import_too_large") return fail(read.error());
    return {};
  }

  // Styles and shared strings, read once, when the first sheet is read.
  Status load_shared_parts() {
    if (shared_loaded_) return {};
    shared_loaded_ = true;
    if (!styles_part_.empty()) {
      StylesHandler handler(date_styles_, held_);
      auto read = parse_part(styles_part_, handler);
      if (!read && read.error().code == "import_too_large") return fail(read.error());
    }
    if (!strings_part_.empty()) {
      SharedStringsHandler handler(*strings_, index_, held_);
      const bool found = OV_TRY(parse_part(strings_part_, handler));
      if (found) handler.close();
      if (handler.failure) return fail(*handler.failure);
    }
    return {};
  }

  ZipHandle zip_;
  std::array<char, 64 * 1024> buffer_{};
  std::uint64_t inflated_ = 0;  // what the parts read so far really inflated to
  Held held_;
  bool date1904_ = false;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  std::string styles_part_, strings_part_;
  bool shared_loaded_ = false;
  std::shared_ptr<ImportTextStore> strings_;
  // A deque: it grows without moving, so the table never needs twice its size.
  std::deque<std::string_view> index_;
  std::vector<bool> date_styles_;
};

}  // namespace

Result<std::unique_ptr<ImportWorkbook>> open_xlsx_workbook(std::string_view bytes) {
  ZipHandle zip = open_zip(bytes);
  if (!zip) return fail(unreadable());
  OV_TRY(check_archive(zip.get()));
  auto workbook = std::make_unique<XlsxWorkbook>(std::move(zip));
  OV_TRY(workbook->load());
  return std::unique_ptr<ImportWorkbook>(std::move(workbook));
}

}  // namespace ov
