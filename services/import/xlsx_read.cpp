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
#include <span>
#include <string>
#include <vector>

#include "core/unicode_text.h"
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

// Parts are parsed with namespaces: expat hands on a name as its namespace,
// this separator (which no name or namespace can hold) and its local name.
constexpr char kNamespaceSeparator = '\x01';

// The elements the reader looks at. Each is known only in its own namespace
// (or in none, as some writers leave it out), so that an extension element
// with the same local name, such as x15:workbookPr, is some other element.
enum class Tag : std::uint8_t {
  Other,
  C,
  V,
  Row,
  Is,
  T,
  R,
  RPh,
  SheetData,
  Worksheet,
  Si,
  Sst,
  Workbook,
  WorkbookPr,
  Sheets,
  Sheet,
  StyleSheet,
  NumFmts,
  NumFmt,
  CellXfs,
  Xf,
  Relationships,
  Relationship,
};

constexpr std::string_view kMainNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",  // transitional
    "http://purl.oclc.org/ooxml/spreadsheetml/main",              // strict
};
constexpr std::string_view kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kDocumentRelationships[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};

struct XmlName {
  std::string_view space;  // empty: no namespace
  std::string_view local;
};

XmlName split_name(const char* name) {
  const char* separator = std::strrchr(name, kNamespaceSeparator);
  if (!separator) return {{}, name};
  return {std::string_view(name, static_cast<std::size_t>(separator - name)), separator + 1};
}

bool is_one_of(std::string_view space, std::span<const std::string_view> spaces) {
  return std::ranges::find(spaces, space) != spaces.end();
}

Tag tag_of(const char* raw) {
  const XmlName name = split_name(raw);
  struct Known {
    std::string_view local;
    Tag tag;
  };
  // The cell elements first: they are met millions of times.
  static constexpr Known kMain[] = {
      {"c", Tag::C},
      {"v", Tag::V},
      {"row", Tag::Row},
      {"is", Tag::Is},
      {"t", Tag::T},
      {"r", Tag::R},
      {"rPh", Tag::RPh},
      {"sheetData", Tag::SheetData},
      {"worksheet", Tag::Worksheet},
      {"si", Tag::Si},
      {"sst", Tag::Sst},
      {"workbook", Tag::Workbook},
      {"workbookPr", Tag::WorkbookPr},
      {"sheets", Tag::Sheets},
      {"sheet", Tag::Sheet},
      {"styleSheet", Tag::StyleSheet},
      {"numFmts", Tag::NumFmts},
      {"numFmt", Tag::NumFmt},
      {"cellXfs", Tag::CellXfs},
      {"xf", Tag::Xf},
  };
  if (name.space.empty() || is_one_of(name.space, kMainNamespaces)) {
    for (const Known& k : kMain)
      if (k.local == name.local) return k.tag;
  }
  if (name.space.empty() || name.space == kPackageRelationships) {
    if (name.local == "Relationships") return Tag::Relationships;
    if (name.local == "Relationship") return Tag::Relationship;
  }
  return Tag::Other;
}

// The value of the attribute with that name and no namespace, or null.
const char* attribute(const char** atts, std::string_view name) {
  for (int i = 0; atts[i] && atts[i + 1]; i += 2)
    if (atts[i] == name) return atts[i + 1];
  return nullptr;
}

// The r:id attribute that names a relationship of the part.
const char* relationship_id(const char** atts) {
  for (int i = 0; atts[i] && atts[i + 1]; i += 2) {
    const XmlName name = split_name(atts[i]);
    if (name.local == "id" && is_one_of(name.space, kDocumentRelationships)) return atts[i + 1];
  }
  return nullptr;
}

// Text with its _xHHHH_ escapes decoded: each stands for one UTF-16 unit
// (so _x000D_ is a carriage return and _x005F_ the underscore, which is how
// a literal "_x" is written). The text itself when it holds none, else the
// decoded copy in `scratch`.
std::string_view decode_escapes(std::string_view text, std::string& scratch) {
  std::size_t at = text.find("_x");
  if (at == std::string_view::npos) return text;
  auto unit_at = [&](std::size_t i) -> std::optional<char32_t> {
    if (text.size() - i < 7 || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return std::nullopt;
    char32_t v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const char h = text[k];
      const int d = h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v << 4 | static_cast<char32_t>(d);
    }
    return v;
  };
  scratch.assign(text.substr(0, at));
  std::size_t from = at;
  while (at != std::string_view::npos) {
    scratch.append(text.substr(from, at - from));
    const auto unit = unit_at(at);
    if (!unit) {
      scratch += '_';
      from = at + 1;
    } else {
      char32_t c = *unit;
      from = at + 7;
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (const auto low = unit_at(from); low && *low >= 0xDC00 && *low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
          from += 7;
        }
      }
      append_utf8(scratch, c);  // a lone surrogate becomes the replacement character
    }
    at = text.find("_x", from);
  }
  scratch.append(text.substr(from));
  return scratch;
}

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `parent` is the enclosing element's tag (Other at the root).
  virtual void start(Tag, Tag /*parent*/, const char**) {}
  virtual void end(Tag) {}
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
  // The tags of the open elements, a byte each: the part's nesting, which
  // its own bytes bound.
  std::vector<Tag> open;
};

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

XML_Parser make_parser(XmlHandler& handler) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", kNamespaceSeparator);
  if (!parser) return nullptr;
  handler.parser = parser;
  XML_SetUserData(parser, &handler);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto* h = static_cast<XmlHandler*>(data);
        if (h->failure) return;
        const Tag tag = tag_of(name);
        h->start(tag, h->open.empty() ? Tag::Other : h->open.back(), atts);
        h->open.push_back(tag);
      },
      [](void* data, const XML_Char*) {
        auto* h = static_cast<XmlHandler*>(data);
        if (h->failure || h->open.empty()) return;
        const Tag tag = h->open.back();
        h->open.pop_back();
        h->end(tag);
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

  void start(Tag tag, Tag parent, const char** a) override {
    if (tag != Tag::Relationship || parent != Tag::Relationships) return;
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
  StylesHandler(NumberStyles& styles, Held& held) : styles_(styles), held_(held) {}

  // Formats are those of the style sheet's own list (a differential format
  // of conditional formatting holds numFmt elements too), and cell styles
  // those of its cellXfs list.
  void start(Tag tag, Tag parent, const char** a) override {
    if (tag == Tag::NumFmt && parent == Tag::NumFmts) {
      const char* id = attribute(a, "numFmtId");
      const char* code = attribute(a, "formatCode");
      if (!id || !code) return;
      if (auto v = to_integer(id); v && *v >= 0 && *v <= INT32_MAX) {
        if (!held_.add(std::strlen(code) + 64)) return stop(too_large());
        styles_.define(static_cast<int>(*v), decode_escapes(code, scratch_));
      }
    } else if (tag == Tag::Xf && parent == Tag::CellXfs) {
      int format = 0;
      if (const char* id = attribute(a, "numFmtId"))
        if (auto v = to_integer(id); v && *v >= 0 && *v <= INT32_MAX) format = static_cast<int>(*v);
      if (!held_.add(sizeof(int) + sizeof(void*))) return stop(too_large());
      styles_.add_style(format);
    }
  }

 private:
  NumberStyles& styles_;
  Held& held_;
  std::string scratch_;
};

class SharedStringsHandler final : public XmlHandler {
 public:
  SharedStringsHandler(ImportTextStore& store, std::deque<std::string_view>& index, Held& held)
      : store_(store), index_(index), held_(held) {}

  // A string's text is in its t element, or in those of its rich-text runs;
  // phonetic runs (rPh) hold a reading guide, which is no part of it.
  void start(Tag tag, Tag parent, const char**) override {
    if (tag == Tag::Si && parent == Tag::Sst) {
      close();
      open_ = true;
    } else if (tag == Tag::T && open_ && (parent == Tag::Si || (parent == Tag::R && open.size() >= 2 && open[open.size() - 2] == Tag::Si))) {
      in_t_ = true;
    }
  }
  void end(Tag tag) override {
    if (tag == Tag::T) in_t_ = false;
    else if (tag == Tag::Si && !open.empty() && open.back() == Tag::Sst) close();
  }
  void text(std::string_view s) override {
    if (in_t_ && open_) gather(current_, s);
  }
  // The string still open when the part ends.
  void close() {
    if (!open_) return;
    open_ = false;
    const std::string_view text = decode_escapes(current_, scratch_);
    if (!held_.add(text.size() + sizeof(std::string_view))) return stop(too_large());
    index_.push_back(store_.keep(text));
    current_.clear();
  }

 private:
  ImportTextStore& store_;
  std::deque<std::string_view>& index_;
  Held& held_;
  std::string current_, scratch_;
  bool open_ = false;
  bool in_t_ = false;
};

// XML white space around a value that is no text (a number, an index, a flag).
std::string_view trim_xml_space(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

class WorksheetHandler final : public XmlHandler {
 public:
  WorksheetHandler(const std::deque<std::string_view>& strings, const NumberStyles& styles, WorkbookCellSink& sink)
      : strings_(strings), styles_(styles), sink_(sink) {}

  void start(Tag tag, Tag parent, const char** a) override {
    switch (tag) {
      case Tag::Row:
        if (parent != Tag::SheetData) return;
        if (const char* r = attribute(a, "r"))
          if (auto v = to_integer(r); v && *v >= 1 && *v <= 1'048'576) next_row_ = static_cast<std::uint32_t>(*v - 1);
        next_col_ = 0;
        return;
      case Tag::C: {
        if (parent != Tag::Row) return;
        in_cell_ = true;
        has_value_ = false;
        value_.clear();
        inline_text_.clear();
        row_ = next_row_;
        col_ = next_col_;
        if (const char* r = attribute(a, "r"); r && *r) {
          if (!parse_cell_ref(r, row_, col_)) return stop(unreadable());
        } else if (row_ >= kMaxSheetRows || col_ >= kMaxSheetColumns) {
          return stop(unreadable());
        }
        const char* t = attribute(a, "t");
        type_ = t ? t : "n";
        style_ = 0;
        if (const char* s = attribute(a, "s"))
          if (auto v = to_integer(s); v && *v >= 0) style_ = static_cast<std::size_t>(*v);
        return;
      }
      case Tag::V:
        if (in_cell_ && parent == Tag::C) {
          in_value_ = true;
          has_value_ = true;
        }
        return;
      case Tag::Is:
        if (in_cell_ && parent == Tag::C) {
          in_inline_ = true;
          has_value_ = true;
        }
        return;
      case Tag::T:
        // The inline string's text, or a rich-text run's; not a phonetic run's.
        if (in_inline_ && (parent == Tag::Is || (parent == Tag::R && open.size() >= 2 && open[open.size() - 2] == Tag::Is)))
          in_inline_t_ = true;
        return;
      default:
        return;
    }
  }

  void end(Tag tag) override {
    switch (tag) {
      case Tag::V: in_value_ = false; break;
      case Tag::T: in_inline_t_ = false; break;
      case Tag::Is: in_inline_ = false; break;
      case Tag::Row:
        if (!open.empty() && open.back() == Tag::SheetData) ++next_row_;
        break;
      case Tag::C:
        if (!in_cell_ || open.empty() || open.back() != Tag::Row) break;
        // Row and column counters step back to the cell's own place, so
        // "row" closing moves on from the last cell's row.
        in_cell_ = false;
        next_row_ = row_;
        next_col_ = col_ + 1;
        if (has_value_) emit();
        break;
      default:
        break;
    }
  }

  void text(std::string_view s) override {
    if (in_value_) gather(value_, s);
    else if (in_inline_t_) gather(inline_text_, s);
  }

 private:
  // A value element with nothing in it holds no value, whatever the type:
  // the cell is as empty as one without a value element.
  void emit() {
    WorkbookCell cell;
    cell.row = row_;
    cell.col = col_;
    if (type_ == "inlineStr") {
      if (inline_text_.empty()) return;
      cell.type = WorkbookCell::Type::Text;
      cell.text = decode_escapes(inline_text_, scratch_);
    } else if (value_.empty()) {
      return;
    } else if (type_ == "str") {
      cell.type = WorkbookCell::Type::Text;
      cell.text = decode_escapes(value_, scratch_);
    } else if (type_ == "d") {
      cell.type = WorkbookCell::Type::Text;
      cell.text = value_;
    } else if (const std::string_view v = trim_xml_space(value_); v.empty()) {
      return;
    } else if (type_ == "s") {
      const auto i = to_integer(v);
      if (!i || *i < 0 || static_cast<std::size_t>(*i) >= strings_.size()) return stop(unreadable());
      cell.type = WorkbookCell::Type::Text;
      cell.text = strings_[static_cast<std::size_t>(*i)];
      cell.shared = true;
    } else if (type_ == "b") {
      cell.type = WorkbookCell::Type::Boolean;
      cell.number = v == "1" || v == "true" ? 1 : 0;
    } else if (type_ == "e") {
      cell.type = WorkbookCell::Type::Error;
    } else if (const auto number = to_double(v)) {
      cell = styles_.cell(row_, col_, style_, *number, scratch_);
    } else {
      cell.type = WorkbookCell::Type::Error;
    }
    if (Status s = sink_.cell(cell); !s) stop(s.error());
  }

  const std::deque<std::string_view>& strings_;
  const NumberStyles& styles_;
  WorkbookCellSink& sink_;
  std::uint32_t next_row_ = 0, next_col_ = 0;
  bool in_cell_ = false, in_value_ = false, in_inline_ = false, in_inline_t_ = false;
  std::uint32_t row_ = 0, col_ = 0;
  std::string type_, value_, inline_text_, scratch_;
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
      std::string scratch;
      WorkbookHandler(XlsxWorkbook& s, std::vector<std::pair<std::string, std::string>>& out) : self(s), sheets(out) {}
      void start(Tag tag, Tag parent, const char** a) override {
        if (tag == Tag::WorkbookPr && parent == Tag::Workbook) {
          const char* d = attribute(a, "date1904");
          self.date1904_ = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        } else if (tag == Tag::Sheet && parent == Tag::Sheets) {
          const char* n = attribute(a, "name");
          const char* id = relationship_id(a);
          std::pair<std::string, std::string> sheet{n ? decode_escapes(n, scratch) : "", id ? id : ""};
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
  bool too_large_throughout() const override {
    return (shared_failure_ && shared_failure_->code == "import_too_large") || inflated_ > kImportMaxZipBytes;
  }

  Status read_sheet(std::size_t index, WorkbookCellSink& sink) override {
    OV_TRY(load_shared_parts());
    if (index >= parts_.size() || parts_[index].empty()) return fail(unreadable());
    WorksheetHandler handler(index_, styles_, sink);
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

  // Styles and shared strings, read once, when the first sheet is read. A
  // failure is every later sheet's too: the text they share is incomplete.
  Status load_shared_parts() {
    if (!shared_loaded_) {
      shared_loaded_ = true;
      if (Status read = read_shared_parts(); !read) shared_failure_ = std::move(read.error());
    }
    if (shared_failure_) return fail(*shared_failure_);
    return {};
  }
  Status read_shared_parts() {
    if (!styles_part_.empty()) {
      StylesHandler handler(styles_, held_);
      auto read = parse_part(styles_part_, handler);
      if (!read && read.error().code == "import_too_large") return fail(read.error());
      styles_.resolve();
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
  std::optional<AppError> shared_failure_;
  std::shared_ptr<ImportTextStore> strings_;
  // A deque: it grows without moving, so the table never needs twice its size.
  std::deque<std::string_view> index_;
  NumberStyles styles_;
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
