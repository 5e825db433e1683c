// Reads back what the XLSX tests need from a workbook's bytes: the parts of
// the archive, the cells of a sheet with their shared strings, and the
// number format, font and alignment of each cell style.
#pragma once

#include <zip.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/reports/export/export.h"

namespace ov::testing {

// The part's text, or nothing when the archive has no such part.
inline std::optional<std::string> zip_part_if_any(const FileBytes& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) throw std::runtime_error("no zip source");
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    throw std::runtime_error("not a zip archive");
  }
  const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, &zip_discard);
  zip_stat_t stat;
  if (zip_stat(archive, name.c_str(), 0, &stat) != 0) return std::nullopt;
  zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
  if (file == nullptr) throw std::runtime_error("cannot open " + name);
  std::string text(stat.size, '\0');
  const zip_int64_t got = zip_fread(file, text.data(), stat.size);
  zip_fclose(file);
  if (got != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("short read of " + name);
  return text;
}

inline std::string zip_part(const FileBytes& bytes, const std::string& name) {
  std::optional<std::string> text = zip_part_if_any(bytes, name);
  if (!text) throw std::runtime_error("no part " + name);
  return *text;
}

inline std::string xml_unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp") out += '&';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else out += "&" + std::string(entity) + ";";
    i = end;
  }
  return out;
}

// The value of attribute `name` inside one tag's text, if present.
inline std::optional<std::string> xml_attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  return xml_unescape(tag.substr(start, tag.find('"', start) - start));
}

// Every element `<name ...>...</name>` or `<name .../>`: its opening tag and its body.
inline std::vector<std::pair<std::string, std::string>> xml_elements(std::string_view xml, std::string_view name) {
  std::vector<std::pair<std::string, std::string>> found;
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const char after = xml[at + open.size()];
    if (after != ' ' && after != '>' && after != '/') continue;
    const std::size_t tag_end = xml.find('>', at);
    std::string tag(xml.substr(at, tag_end - at + 1));
    std::string body;
    if (xml[tag_end - 1] != '/') {
      const std::size_t body_end = xml.find(close, tag_end);
      body = std::string(xml.substr(tag_end + 1, body_end - tag_end - 1));
    }
    found.emplace_back(std::move(tag), std::move(body));
  }
  return found;
}

struct XlsxStyle {
  std::string number_format = "General";
  bool bold = false;
  bool italic = false;
  std::string font_size = "11";
  std::string horizontal;
  bool wrap = false;
};

struct XlsxCell {
  std::string type;  // "s" for a string, shared or inline, "n" for a number
  std::string value;  // the string itself, or the number's text
  XlsxStyle style;
};

struct XlsxColumn {
  int first = 0;  // 1-based as stored
  int last = 0;
  double width = 0;
};

struct XlsxSheet {
  std::map<std::string, XlsxCell> cells;  // by reference, "A1"
  std::vector<XlsxColumn> columns;
  std::string xml;

  const XlsxCell* at(std::string_view ref) const {
    const auto found = cells.find(std::string(ref));
    return found == cells.end() ? nullptr : &found->second;
  }
  std::optional<double> width_of(int column_index) const {  // 0-based
    for (const XlsxColumn& c : columns) {
      if (c.first <= column_index + 1 && column_index + 1 <= c.last) return c.width;
    }
    return std::nullopt;
  }
};

inline std::string cell_ref(int row, int column) {  // 0-based
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

inline std::vector<XlsxStyle> xlsx_styles(const FileBytes& bytes) {
  const std::string xml = zip_part(bytes, "xl/styles.xml");
  std::map<std::string, std::string> formats = {
      {"0", "General"}, {"1", "0"}, {"2", "0.00"}, {"3", "#,##0"}, {"4", "#,##0.00"},
      {"9", "0%"},      {"10", "0.00%"}, {"14", "m/d/yy"}};
  for (const auto& [tag, body] : xml_elements(xml, "numFmt")) {
    formats[*xml_attribute(tag, "numFmtId")] = *xml_attribute(tag, "formatCode");
  }
  struct Font {
    bool bold = false;
    bool italic = false;
    std::string size;
  };
  std::vector<Font> fonts;
  const auto fonts_block = xml_elements(xml, "fonts").at(0).second;
  for (const auto& [tag, body] : xml_elements(fonts_block, "font")) {
    Font font;
    font.bold = body.find("<b/>") != std::string::npos;
    font.italic = body.find("<i/>") != std::string::npos;
    const auto size = xml_elements(body, "sz");
    font.size = size.empty() ? "" : *xml_attribute(size.at(0).first, "val");
    fonts.push_back(font);
  }
  std::vector<XlsxStyle> styles;
  const auto xfs_block = xml_elements(xml, "cellXfs").at(0).second;
  for (const auto& [tag, body] : xml_elements(xfs_block, "xf")) {
    XlsxStyle style;
    style.number_format = formats.at(xml_attribute(tag, "numFmtId").value_or("0"));
    const Font& font = fonts.at(std::stoul(xml_attribute(tag, "fontId").value_or("0")));
    style.bold = font.bold;
    style.italic = font.italic;
    style.font_size = font.size;
    const auto alignment = xml_elements(body, "alignment");
    if (!alignment.empty()) {
      style.horizontal = xml_attribute(alignment[0].first, "horizontal").value_or("");
      style.wrap = xml_attribute(alignment[0].first, "wrapText").value_or("0") == "1";
    }
    styles.push_back(style);
  }
  return styles;
}

// sheet_number counts from 1 in the order the sheets were added.
inline XlsxSheet xlsx_sheet(const FileBytes& bytes, int sheet_number) {
  // A workbook written row by row holds its strings in the cells instead.
  std::vector<std::string> strings;
  const std::string shared = zip_part_if_any(bytes, "xl/sharedStrings.xml").value_or("");
  for (const auto& [tag, body] : xml_elements(shared, "si")) {
    const auto t = xml_elements(body, "t");
    strings.push_back(t.empty() ? "" : xml_unescape(t.at(0).second));
  }
  const std::vector<XlsxStyle> styles = xlsx_styles(bytes);
  XlsxSheet sheet;
  sheet.xml = zip_part(bytes, "xl/worksheets/sheet" + std::to_string(sheet_number) + ".xml");
  for (const auto& [tag, body] : xml_elements(sheet.xml, "c")) {
    XlsxCell cell;
    cell.type = xml_attribute(tag, "t").value_or("n");
    cell.style = styles.at(std::stoul(xml_attribute(tag, "s").value_or("0")));
    const auto v = xml_elements(body, "v");
    if (!v.empty()) cell.value = xml_unescape(v.at(0).second);
    if (cell.type == "s") cell.value = strings.at(std::stoul(cell.value));
    if (cell.type == "inlineStr") {
      const auto t = xml_elements(body, "t");
      cell.value = t.empty() ? "" : xml_unescape(t.at(0).second);
      cell.type = "s";
    }
    sheet.cells[*xml_attribute(tag, "r")] = cell;
  }
  for (const auto& [tag, body] : xml_elements(sheet.xml, "col")) {
    sheet.columns.push_back({std::stoi(*xml_attribute(tag, "min")), std::stoi(*xml_attribute(tag, "max")),
                             std::stod(*xml_attribute(tag, "width"))});
  }
  return sheet;
}

}  // namespace ov::testing
