// A small reader of .xlsx workbooks for the import: the archive guard, the
// workbook's sheets and date system, shared strings, the styles that mark
// date cells, and one worksheet's cells.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/import/read.h"
#include "services/import/workbook.h"

namespace ov {
namespace {

AppError unreadable() { return AppError::validation("import_unreadable"); }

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

std::optional<std::string> read_entry(zip_t* archive, const std::string& name) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return std::nullopt;
  ZipFile file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  std::string out(static_cast<std::size_t>(st.size), '\0');
  zip_uint64_t got = 0;
  while (got < st.size) {
    const zip_int64_t n = zip_fread(file.get(), out.data() + got, st.size - got);
    if (n <= 0) return std::nullopt;
    got += static_cast<zip_uint64_t>(n);
  }
  return out;
}

// ---- XML walking -------------------------------------------------------

using Attributes = std::map<std::string, std::string, std::less<>>;

// The element name without a namespace prefix ("x:c" is "c").
std::string local_name(const char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

struct XmlHandler {
  XML_Parser parser = nullptr;
  std::function<void(const std::string&, const Attributes&)> start;
  std::function<void(const std::string&)> end;
  std::function<void(std::string_view)> text;
};

bool walk_xml(std::string_view xml, XmlHandler& handler) {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                                       &XML_ParserFree);
  if (!parser) return false;
  handler.parser = parser.get();
  XML_SetUserData(parser.get(), &handler);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto* h = static_cast<XmlHandler*>(data);
        if (!h->start) return;
        Attributes a;
        for (int i = 0; atts[i] && atts[i + 1]; i += 2) a[local_name(atts[i])] = atts[i + 1];
        h->start(local_name(name), a);
      },
      [](void* data, const XML_Char* name) {
        auto* h = static_cast<XmlHandler*>(data);
        if (h->end) h->end(local_name(name));
      });
  // Workbook parts never carry a document type; refusing one keeps entity
  // expansion out of reach.
  XML_SetStartDoctypeDeclHandler(parser.get(), [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XML_StopParser(static_cast<XmlHandler*>(data)->parser, XML_FALSE);
  });
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* s, int len) {
    auto* h = static_cast<XmlHandler*>(data);
    if (h->text) h->text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  // Parts can exceed what one int-sized call takes.
  constexpr std::size_t kChunk = 1 << 24;
  std::size_t pos = 0;
  do {
    const std::size_t len = std::min(kChunk, xml.size() - pos);
    const bool last = pos + len == xml.size();
    if (XML_Parse(parser.get(), xml.data() + pos, static_cast<int>(len), last) != XML_STATUS_OK) return false;
    pos += len;
  } while (pos < xml.size());
  return true;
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

// Id → (type, target part).
std::map<std::string, std::pair<std::string, std::string>> read_relationships(zip_t* archive,
                                                                              const std::string& part) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  const auto xml = read_entry(archive, rels_of(part));
  if (!xml) return out;
  XmlHandler h;
  h.start = [&](const std::string& name, const Attributes& a) {
    if (name != "Relationship") return;
    const auto id = a.find("Id");
    const auto target = a.find("Target");
    const auto type = a.find("Type");
    if (id == a.end() || target == a.end()) return;
    if (const auto mode = a.find("TargetMode"); mode != a.end() && mode->second == "External") return;
    out[id->second] = {type == a.end() ? std::string() : type->second, resolve_target(folder_of(part), target->second)};
  };
  walk_xml(*xml, h);
  return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// ---- Styles ------------------------------------------------------------

bool builtin_date_format(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 58); }

// A format code with day, month, year, hour or second letters outside
// quoted text, escapes and bracketed parts.
bool custom_date_format(std::string_view code) {
  bool quoted = false;
  int bracket = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == '[') ++bracket;
    else if (c == ']') bracket = std::max(0, bracket - 1);
    else if (bracket == 0) {
      const char l = static_cast<char>(c | 0x20);
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
    }
  }
  return false;
}

std::optional<long long> to_integer(std::string_view s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Whether each cell style (index into cellXfs) shows a date.
std::vector<bool> read_date_styles(zip_t* archive, const std::string& part) {
  std::vector<bool> styles;
  if (part.empty()) return styles;
  const auto xml = read_entry(archive, part);
  if (!xml) return styles;
  std::map<long long, bool> custom;
  bool in_xfs = false;
  XmlHandler h;
  h.start = [&](const std::string& name, const Attributes& a) {
    if (name == "numFmt") {
      const auto id = a.find("numFmtId");
      const auto code = a.find("formatCode");
      if (id != a.end() && code != a.end())
        if (auto v = to_integer(id->second)) custom[*v] = custom_date_format(code->second);
    } else if (name == "cellXfs") {
      in_xfs = true;
    } else if (name == "xf" && in_xfs) {
      bool date = false;
      if (const auto id = a.find("numFmtId"); id != a.end())
        if (auto v = to_integer(id->second)) {
          const auto c = custom.find(*v);
          date = c != custom.end() ? c->second : builtin_date_format(static_cast<int>(*v));
        }
      styles.push_back(date);
    }
  };
  h.end = [&](const std::string& name) {
    if (name == "cellXfs") in_xfs = false;
  };
  walk_xml(*xml, h);
  return styles;
}

// ---- Shared strings ----------------------------------------------------

std::optional<std::vector<std::string>> read_shared_strings(zip_t* archive, const std::string& part) {
  std::vector<std::string> strings;
  if (part.empty()) return strings;
  const auto xml = read_entry(archive, part);
  if (!xml) return strings;
  int skip = 0;  // inside phonetic runs, which are not part of the text
  bool in_t = false;
  XmlHandler h;
  h.start = [&](const std::string& name, const Attributes&) {
    if (name == "si") strings.emplace_back();
    else if (name == "rPh") ++skip;
    else if (name == "t" && skip == 0) in_t = true;
  };
  h.end = [&](const std::string& name) {
    if (name == "rPh") --skip;
    else if (name == "t") in_t = false;
  };
  h.text = [&](std::string_view s) {
    if (in_t && !strings.empty()) strings.back() += s;
  };
  if (!walk_xml(*xml, h)) return std::nullopt;
  return strings;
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

std::optional<double> to_double(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

class XlsxWorkbook final : public ImportWorkbook {
 public:
  explicit XlsxWorkbook(std::string bytes) : bytes_(std::move(bytes)) {}

  Status load() {
    zip_ = open_zip(bytes_);
    if (!zip_) return fail(unreadable());
    std::string workbook_part = "xl/workbook.xml";
    for (const auto& [id, rel] : read_relationships(zip_.get(), "")) {
      (void)id;
      if (ends_with(rel.first, "/officeDocument")) workbook_part = rel.second;
    }
    const auto xml = read_entry(zip_.get(), workbook_part);
    if (!xml) return fail(unreadable());
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    XmlHandler h;
    h.start = [&](const std::string& name, const Attributes& a) {
      if (name == "workbookPr") {
        const auto d = a.find("date1904");
        date1904_ = d != a.end() && (d->second == "1" || d->second == "true");
      } else if (name == "sheet") {
        const auto n = a.find("name");
        const auto id = a.find("id");
        sheets.emplace_back(n == a.end() ? std::string() : n->second, id == a.end() ? std::string() : id->second);
      }
    };
    if (!walk_xml(*xml, h)) return fail(unreadable());
    const auto rels = read_relationships(zip_.get(), workbook_part);
    std::string styles_part, strings_part;
    for (const auto& [id, rel] : rels) {
      (void)id;
      if (ends_with(rel.first, "/styles")) styles_part = rel.second;
      if (ends_with(rel.first, "/sharedStrings")) strings_part = rel.second;
    }
    for (const auto& [name, id] : sheets) {
      names_.push_back(name);
      const auto rel = rels.find(id);
      parts_.push_back(rel == rels.end() ? std::string() : rel->second.second);
    }
    auto strings = read_shared_strings(zip_.get(), strings_part);
    if (!strings) return fail(unreadable());
    strings_ = std::move(*strings);
    date_styles_ = read_date_styles(zip_.get(), styles_part);
    return {};
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }
  bool date1904() const override { return date1904_; }

  Result<WorkbookRange> read_range(std::size_t index) const override {
    if (index >= parts_.size() || parts_[index].empty()) return fail(unreadable());
    const auto xml = read_entry(zip_.get(), parts_[index]);
    if (!xml) return fail(unreadable());
    WorkbookRange range;
    std::uint32_t next_row = 0, next_col = 0;
    bool in_cell = false, in_value = false, in_inline = false, in_inline_t = false;
    int phonetic = 0;
    std::uint32_t row = 0, col = 0;
    std::string type, value, inline_text;
    std::size_t style = 0;
    bool has_value = false;
    bool bad = false;
    XmlHandler h;
    h.start = [&](const std::string& name, const Attributes& a) {
      if (name == "row") {
        if (const auto r = a.find("r"); r != a.end())
          if (auto v = to_integer(r->second); v && *v >= 1 && *v <= 1'048'576) next_row = static_cast<std::uint32_t>(*v - 1);
        next_col = 0;
      } else if (name == "c") {
        in_cell = true;
        has_value = false;
        value.clear();
        inline_text.clear();
        row = next_row;
        col = next_col;
        if (const auto r = a.find("r"); r != a.end() && !parse_cell_ref(r->second, row, col)) bad = true;
        const auto t = a.find("t");
        type = t == a.end() ? std::string("n") : t->second;
        style = 0;
        if (const auto s = a.find("s"); s != a.end())
          if (auto v = to_integer(s->second); v && *v >= 0) style = static_cast<std::size_t>(*v);
      } else if (in_cell && name == "v") {
        in_value = true;
        has_value = true;
      } else if (in_cell && name == "is") {
        in_inline = true;
        has_value = true;
      } else if (in_inline && name == "rPh") {
        ++phonetic;
      } else if (in_inline && name == "t" && phonetic == 0) {
        in_inline_t = true;
      }
    };
    h.end = [&](const std::string& name) {
      if (name == "v") {
        in_value = false;
      } else if (name == "t") {
        in_inline_t = false;
      } else if (name == "rPh") {
        --phonetic;
      } else if (name == "is") {
        in_inline = false;
      } else if (name == "row") {
        ++next_row;
      } else if (name == "c" && in_cell) {
        in_cell = false;
        next_row = row;
        next_col = col + 1;
        if (!has_value) return;
        WorkbookCell cell;
        cell.row = row;
        cell.col = col;
        if (type == "s") {
          const auto i = to_integer(value);
          if (!i || *i < 0 || static_cast<std::size_t>(*i) >= strings_.size()) {
            bad = true;
            return;
          }
          cell.type = WorkbookCell::Type::Text;
          cell.text = strings_[static_cast<std::size_t>(*i)];
        } else if (type == "inlineStr") {
          cell.type = WorkbookCell::Type::Text;
          cell.text = inline_text;
        } else if (type == "str" || type == "d") {
          cell.type = WorkbookCell::Type::Text;
          cell.text = value;
        } else if (type == "b") {
          cell.type = WorkbookCell::Type::Boolean;
          cell.number = value == "1" || value == "true" ? 1 : 0;
        } else if (type == "e") {
          cell.type = WorkbookCell::Type::Error;
        } else {
          const auto v = to_double(value);
          if (!v) {
            cell.type = WorkbookCell::Type::Error;
          } else {
            cell.number = *v;
            const bool date = style < date_styles_.size() && date_styles_[style];
            cell.type = date ? WorkbookCell::Type::DateSerial : WorkbookCell::Type::Number;
          }
        }
        add_cell(range, std::move(cell));
      }
    };
    h.text = [&](std::string_view s) {
      if (in_value) value += s;
      else if (in_inline_t) inline_text += s;
    };
    // Row and column counters step back to the cell's own place after "c",
    // so "row" closing moves on from the last cell's row.
    if (!walk_xml(*xml, h) || bad) return fail(unreadable());
    return range;
  }

 private:
  static void add_cell(WorkbookRange& range, WorkbookCell cell) {
    if (!range.bounds) {
      range.bounds = WorkbookRange::Bounds{cell.row, cell.row, cell.col, cell.col};
    } else {
      auto& b = *range.bounds;
      b.first_row = std::min(b.first_row, cell.row);
      b.last_row = std::max(b.last_row, cell.row);
      b.first_col = std::min(b.first_col, cell.col);
      b.last_col = std::max(b.last_col, cell.col);
    }
    range.cells.push_back(std::move(cell));
  }

  std::string bytes_;  // the archive reads from these
  ZipHandle zip_;
  bool date1904_ = false;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  std::vector<std::string> strings_;
  std::vector<bool> date_styles_;
};

}  // namespace

std::optional<Status> check_xlsx_archive(std::string_view bytes) {
  ZipHandle zip = open_zip(bytes);
  if (!zip) return std::nullopt;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return Status(fail(unreadable()));
  if (static_cast<std::uint64_t>(count) > kImportMaxZipEntries)
    return Status(fail(AppError::validation("import_too_large")));
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    ZipFile file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file || zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return Status(fail(unreadable()));
    if (__builtin_add_overflow(total, st.size, &total)) total = UINT64_MAX;
    if (total > kImportMaxZipBytes) return Status(fail(AppError::validation("import_too_large")));
  }
  return Status{};
}

Result<std::unique_ptr<ImportWorkbook>> open_xlsx_workbook(std::string_view bytes) {
  auto workbook = std::make_unique<XlsxWorkbook>(std::string(bytes));
  OV_TRY(workbook->load());
  return std::unique_ptr<ImportWorkbook>(std::move(workbook));
}

}  // namespace ov
