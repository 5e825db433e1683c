// Import files made on the spot for the reading tests: raw bytes, workbooks
// written with the XLSX writer, and hand-assembled .xlsx archives whose parts
// the test spells out.
#pragma once

#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A part of a hand-written archive: a head, then `filler_bytes` copies of
// one character, then a tail, deflated as it is generated so that a part of
// hundreds of megabytes costs the test no more than its compressed size.
// `recorded_size` puts another uncompressed size in the headers.
struct StreamedPart {
  StreamedPart(std::string part_name, std::string part_head, char fill = ' ', std::uint64_t fill_bytes = 0,
               std::string part_tail = {}, std::optional<std::uint32_t> recorded = std::nullopt)
      : name(std::move(part_name)), head(std::move(part_head)), filler(fill), filler_bytes(fill_bytes),
        tail(std::move(part_tail)), recorded_size(recorded) {}
  std::string name;
  std::string head;
  char filler;
  std::uint64_t filler_bytes;
  std::string tail;
  std::optional<std::uint32_t> recorded_size;
};

inline std::filesystem::path write_streamed_zip(const std::filesystem::path& path,
                                                const std::vector<StreamedPart>& parts) {
  auto put16 = [](std::string& out, std::uint16_t v) { out.append({static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}); };
  auto put32 = [&](std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  };
  std::string archive, central;
  for (const StreamedPart& part : parts) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::string packed;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t size = 0;
    std::string out(64 * 1024, '\0');
    auto feed = [&](std::string_view in, bool last) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
      size += in.size();
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      z.avail_in = static_cast<uInt>(in.size());
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        packed.append(out.data(), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    };
    feed(part.head, false);
    const std::string chunk(1 << 20, part.filler);
    for (std::uint64_t left = part.filler_bytes; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      feed(std::string_view(chunk).substr(0, n), false);
      left -= n;
    }
    feed(part.tail, true);
    deflateEnd(&z);
    const std::uint32_t recorded = part.recorded_size.value_or(static_cast<std::uint32_t>(size));
    auto header = [&](std::string& out_header, bool is_central) {
      put32(out_header, is_central ? 0x02014b50 : 0x04034b50);
      if (is_central) put16(out_header, 20);
      for (std::uint16_t v : {20, 0, 8, 0, 0x21}) put16(out_header, v);
      put32(out_header, static_cast<std::uint32_t>(crc));
      put32(out_header, static_cast<std::uint32_t>(packed.size()));
      put32(out_header, recorded);
      put16(out_header, static_cast<std::uint16_t>(part.name.size()));
      put16(out_header, 0);
    };
    const auto offset = static_cast<std::uint32_t>(archive.size());
    header(archive, false);
    archive += part.name + packed;
    header(central, true);
    for (std::uint16_t v : {0, 0, 0}) put16(central, v);
    put32(central, 0);
    put32(central, offset);
    central += part.name;
  }
  std::string end;
  put32(end, 0x06054b50);
  const auto count = static_cast<std::uint16_t>(parts.size());
  for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{0}, count, count}) put16(end, v);
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(archive.size()));
  put16(end, 0);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << archive << central << end;
  if (!file) throw std::runtime_error("cannot write " + path.string());
  return path;
}

inline std::string xml_head() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }

// The parts of a one-sheet .xlsx whose sheetData, workbookPr attributes,
// styles, shared strings and text before the sheet's root element the caller
// gives; a test may change any part before writing them with write_zip.
inline std::vector<std::pair<std::string, std::string>> handmade_xlsx_parts(
    std::string_view sheet_data, std::string_view workbook_pr = "", std::string_view cell_xfs = "<xf numFmtId=\"0\"/>",
    std::string_view num_fmts = "", std::string_view shared_strings = "", std::string_view sheet_prologue = "") {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return {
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
       xml_head() + std::string(sheet_prologue) + "<worksheet xmlns=\"" + ns + "\"><sheetData>" + std::string(sheet_data) + "</sheetData></worksheet>"},
  };
}

inline std::filesystem::path write_handmade_xlsx(const std::filesystem::path& path, std::string_view sheet_data,
                                                 std::string_view workbook_pr = "",
                                                 std::string_view cell_xfs = "<xf numFmtId=\"0\"/>",
                                                 std::string_view num_fmts = "",
                                                 std::string_view shared_strings = "",
                                                 std::string_view sheet_prologue = "") {
  return write_zip(path, handmade_xlsx_parts(sheet_data, workbook_pr, cell_xfs, num_fmts, shared_strings, sheet_prologue));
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


// A small BIFF8 workbook in a compound file, assembled byte by byte: one
// sheet "Veri" holding A1 "Tarih", B1 "Tutar", A2 the date 2023-03-15 (serial
// 45000 under a date style; 2027-03-16 in the 1904 system), B2 1250.5, A3
// "Kayıt" (a UTF-16 string) and C3 the integer 7. `obfuscated` adds a
// FILEPASS record, as a password does. The options also set what the
// dimension record and the shared string table claim, and add records at the
// end of the sheet (cell(), record() and put() build them).
struct XlsOptions {
  bool date1904 = false;
  bool obfuscated = false;
  std::uint32_t dimension_rows = 3;
  std::uint16_t dimension_cols = 3;
  std::uint32_t sst_claim = 3;
  std::string extra_records;
  // Records that follow the three strings' SST record (CONTINUE records).
  std::string after_sst;
  // More strings for the SST record itself, after the three (already encoded).
  std::string more_strings;
  // Records after the workbook's cell styles (0 to 16), before its sheet:
  // FORMAT records, and XF records whose styles are numbered from 17 on.
  std::string extra_globals;
  // The sheet's name as its record holds it (one byte a character).
  std::string sheet_name = "Veri";
  // An Excel 5 workbook instead: no string table, the three texts as LABEL
  // records of these bytes, in the code page of its CODEPAGE record (none
  // when absent).
  bool biff5 = false;
  std::optional<std::uint16_t> code_page = 1200;
  std::string biff5_texts[3] = {"Tarih", "Tutar", "Kay\xFDt"};
};

class XlsBuilder {
 public:
  static std::string workbook(bool date1904 = false, bool obfuscated = false) {
    XlsOptions options;
    options.date1904 = date1904;
    options.obfuscated = obfuscated;
    return workbook(options);
  }
  static std::string workbook(const XlsOptions& o) {
    std::string globals_probe = globals(0, o);
    std::string stream = globals(static_cast<std::uint32_t>(globals_probe.size()), o) + sheet(o);
    return compound_file(stream, o.biff5 ? u"Book" : u"Workbook");
  }

  template <class T>
  static void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the test machines are little-endian, as the format is
    out.append(bytes, sizeof(T));
  }
  // A cell style showing the format of that number.
  static std::string xf(std::uint16_t format, std::uint16_t flags = 0x0001) {
    std::string d;
    put<std::uint16_t>(d, 0);
    put<std::uint16_t>(d, format);
    put<std::uint16_t>(d, flags);
    d += std::string("\x20\0\0\0", 4);
    put<std::uint32_t>(d, 0);
    put<std::uint32_t>(d, 0);
    put<std::uint16_t>(d, 0x20C0);
    return record(0x00E0, d);
  }
  // A FORMAT record of BIFF8 (one byte a character).
  static std::string format(std::uint16_t id, std::string_view code) {
    std::string d;
    put(d, id);
    put<std::uint16_t>(d, static_cast<std::uint16_t>(code.size()));
    d += '\0';
    d += code;
    return record(0x041E, d);
  }
  static std::string record(std::uint16_t type, const std::string& data = {}) {
    std::string out;
    put<std::uint16_t>(out, type);
    put<std::uint16_t>(out, static_cast<std::uint16_t>(data.size()));
    return out + data;
  }
  static std::string cell(std::uint16_t row, std::uint16_t col, std::uint16_t style) {
    std::string d;
    put(d, row);
    put(d, col);
    put(d, style);
    return d;
  }

 private:
  static std::string bof(std::uint16_t kind, bool biff5) {
    std::string d;
    put<std::uint16_t>(d, biff5 ? 0x0500 : 0x0600);
    put<std::uint16_t>(d, kind);
    put<std::uint16_t>(d, 0x0DBB);
    put<std::uint16_t>(d, 0x07CC);
    put<std::uint32_t>(d, 0);
    put<std::uint32_t>(d, 6);
    return record(0x0809, d);
  }
  static std::string u16(std::uint16_t v) {
    std::string d;
    put(d, v);
    return d;
  }
  static std::string globals(std::uint32_t sheet_offset, const XlsOptions& o) {
    std::string g = bof(0x0005, o.biff5);
    if (o.obfuscated) g += record(0x002F, u16(0) + u16(0x1234) + u16(0x5678));
    if (o.code_page) g += record(0x0042, u16(*o.code_page));
    g += record(0x0022, u16(o.date1904 ? 1 : 0));
    std::string font;
    for (std::uint16_t v : {200, 0, 0x7FFF, 400, 0}) put(font, v);
    font += std::string("\0\0\0\0\x05\0Arial", 11);
    for (int i = 0; i < 5; ++i) g += record(0x0031, font);
    for (int i = 0; i < 15; ++i) g += xf(0, 0xFFF5);
    g += xf(0, 0x0001) + xf(14, 0x0001);  // 15: plain cells, 16: dates
    g += o.extra_globals;
    std::string sheet;
    put<std::uint32_t>(sheet, sheet_offset);
    put<std::uint16_t>(sheet, 0);
    sheet += static_cast<char>(o.sheet_name.size());
    if (!o.biff5) sheet += '\0';
    sheet += o.sheet_name;
    g += record(0x0085, sheet);
    if (o.biff5) return g + record(0x000A);
    std::string sst;
    put<std::uint32_t>(sst, o.sst_claim);
    put<std::uint32_t>(sst, o.sst_claim);
    for (const char* latin : {"Tarih", "Tutar"}) {
      put<std::uint16_t>(sst, static_cast<std::uint16_t>(std::strlen(latin)));
      sst += '\0';
      sst += latin;
    }
    put<std::uint16_t>(sst, 5);
    sst += '\x01';
    for (char16_t c : std::u16string(u"Kay\u0131t")) put<std::uint16_t>(sst, static_cast<std::uint16_t>(c));
    g += record(0x00FC, sst + o.more_strings) + o.after_sst;
    return g + record(0x000A);
  }
  static std::string sheet(const XlsOptions& o) {
    std::string s = bof(0x0010, o.biff5);
    std::string dim;
    put<std::uint32_t>(dim, 0);
    put<std::uint32_t>(dim, o.dimension_rows);
    put<std::uint16_t>(dim, 0);
    put<std::uint16_t>(dim, o.dimension_cols);
    put<std::uint16_t>(dim, 0);
    s += record(0x0200, dim);
    auto label = [&](std::uint16_t row, std::uint16_t col, std::uint32_t index) {
      std::string d = cell(row, col, 15);
      if (o.biff5) {
        put<std::uint16_t>(d, static_cast<std::uint16_t>(o.biff5_texts[index].size()));
        return record(0x0204, d + o.biff5_texts[index]);
      }
      put(d, index);
      return record(0x00FD, d);
    };
    auto number = [](std::uint16_t row, std::uint16_t col, std::uint16_t style, double value) {
      std::string d = cell(row, col, style);
      put(d, value);
      return record(0x0203, d);
    };
    std::string rk = cell(2, 2, 15);
    put<std::uint32_t>(rk, (7u << 2) | 2u);
    s += label(0, 0, 0) + label(0, 1, 1) + number(1, 0, 16, 45000) + number(1, 1, 15, 1250.5) + record(0x027E, rk) +
         label(2, 0, 2) + o.extra_records;
    return s + record(0x000A);
  }
  // Header, one FAT sector, one directory sector, then the stream in
  // ordinary sectors (at least 4096 bytes, so no mini stream is needed).
  static std::string compound_file(std::string stream, std::u16string_view stream_name) {
    constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    const std::uint32_t size = static_cast<std::uint32_t>(std::max<std::size_t>(stream.size(), 4096));
    stream.resize((size + 511) / 512 * 512, '\0');
    const std::uint32_t sectors = static_cast<std::uint32_t>(stream.size() / 512);
    std::string out("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out += std::string(16, '\0');
    for (std::uint16_t v : {0x3E, 3, 0xFFFE, 9, 6}) put(out, v);
    out += std::string(6, '\0');
    for (std::uint32_t v : {0u, 1u, 1u, 0u, 4096u, kEnd, 0u, kEnd, 0u}) put(out, v);
    put<std::uint32_t>(out, 0);
    for (int i = 0; i < 108; ++i) put(out, kFree);
    std::string fat;
    put(fat, kFatSector);
    put(fat, kEnd);
    for (std::uint32_t i = 0; i + 1 < sectors; ++i) put<std::uint32_t>(fat, 3 + i);
    put(fat, kEnd);
    while (fat.size() < 512) put(fat, kFree);
    auto entry = [&](std::u16string name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t bytes) {
      std::string e;
      if (!name.empty()) name.push_back(u'\0');
      for (char16_t c : name) put<std::uint16_t>(e, static_cast<std::uint16_t>(c));
      e.resize(64, '\0');
      put<std::uint16_t>(e, static_cast<std::uint16_t>(name.size() * 2));
      e += static_cast<char>(type);
      e += static_cast<char>(type ? 1 : 0);
      put(e, kFree);
      put(e, kFree);
      put(e, child);
      e += std::string(20, '\0');
      e += std::string(16, '\0');
      put(e, start);
      put(e, bytes);
      put<std::uint32_t>(e, 0);
      return e;
    };
    std::string dir = entry(u"Root Entry", 5, 1, kEnd, 0) + entry(std::u16string(stream_name), 2, kFree, 2, size) +
                      entry(u"", 0, kFree, 0, 0) + entry(u"", 0, kFree, 0, 0);
    return out + fat + dir + stream;
  }
};

}  // namespace ov::testing
