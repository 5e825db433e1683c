// Import files made on the spot for the reading tests: raw bytes, workbooks
// written with the XLSX writer, and hand-assembled .xlsx archives whose parts
// the test spells out.
#pragma once

#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace ov::testing {

inline std::filesystem::path write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A zip archive holding the named parts, written to `path`.
inline std::filesystem::path write_zip(const std::filesystem::path& path,
                                       const std::vector<std::pair<std::string, std::string>>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed");
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  return path;
}

inline std::string xml_head() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }

// A one-sheet .xlsx whose sheetData, workbookPr attributes, styles and
// shared strings the caller gives.
inline std::filesystem::path write_handmade_xlsx(const std::filesystem::path& path, std::string_view sheet_data,
                                                 std::string_view workbook_pr = "",
                                                 std::string_view cell_xfs = "<xf numFmtId=\"0\"/>",
                                                 std::string_view num_fmts = "",
                                                 std::string_view shared_strings = "") {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> parts{
      {"[Content_Types].xml",
       xml_head() + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", xml_head() +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                          "</Relationships>"},
      {"xl/workbook.xml", xml_head() + "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><workbookPr " +
                              std::string(workbook_pr) +
                              "/><sheets><sheet name=\"Veri\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       xml_head() + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>"
                    "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
                    "</Relationships>"},
      {"xl/styles.xml", xml_head() + "<styleSheet xmlns=\"" + ns + "\"><numFmts>" + std::string(num_fmts) +
                            "</numFmts><cellXfs>" + std::string(cell_xfs) + "</cellXfs></styleSheet>"},
      {"xl/sharedStrings.xml", xml_head() + "<sst xmlns=\"" + ns + "\">" + std::string(shared_strings) + "</sst>"},
      {"xl/worksheets/sheet1.xml",
       xml_head() + "<worksheet xmlns=\"" + ns + "\"><sheetData>" + std::string(sheet_data) + "</sheetData></worksheet>"},
  };
  return write_zip(path, parts);
}

// The XLSX writer's workbook at `path`; the body fills it, close saves it.
template <class Body>
std::filesystem::path write_xlsx(const std::filesystem::path& path, Body body) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (!workbook) throw std::runtime_error("workbook_new failed");
  body(workbook);
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("workbook_close failed");
  return path;
}

}  // namespace ov::testing
