// Workbook cells as a spreadsheet program shows them: number formats telling
// numbers, dates and durations apart, XML parts read by namespace, the code
// pages of Excel 5 workbooks, records that go on in CONTINUE records, the
// escapes of .xlsx text, and value elements that hold nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/import/read.h"
#include "support_storage/fixture_book.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::XlsBuilder;
using Parts = std::vector<std::pair<std::string, std::string>>;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kX15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";

std::string code_of(const Result<ImportSheet>& r) { return r ? "ok" : r.error().code; }
std::string code_of(const Result<ImportFileInfo>& r) { return r ? "ok" : r.error().code; }

void set_part(Parts& parts, const std::string& name, std::string content) {
  for (auto& [n, c] : parts)
    if (n == name) c = std::move(content);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

class WorkbookCells : public ::testing::Test {
 protected:
  std::filesystem::path path(std::string_view name) const { return dir_ / name; }
  std::filesystem::path file(std::string_view name, std::string_view bytes) {
    return testing::write_bytes(dir_ / name, bytes);
  }
  testing::TempDir dir_;
};

// A number under each kind of format, written by the XLSX writer and as
// FORMAT and XF records of an .xls: the cell each shows.
struct FormatCase {
  std::optional<int> builtin;  // a built-in format number, else `code`
  std::string code;
  double value;
  ImportCell expected;
};

TEST_F(WorkbookCells, NumberFormatsTellNumbersDatesAndDurationsApart) {
  const ImportCell march15 = ImportCell::of_date(date_of("2023-03-15"));
  const std::vector<FormatCase> cases = {
      // Text and scientific formats show numbers, zero and negatives included.
      {49, "", 45000, ImportCell::of_number(45000)},
      {49, "", 1250, ImportCell::of_number(1250)},
      {49, "", 0, ImportCell::of_number(0)},
      {49, "", -12.5, ImportCell::of_number(-12.5)},
      {48, "", 1250, ImportCell::of_number(1250)},
      {11, "", 45000, ImportCell::of_number(45000)},
      {37, "", 45000, ImportCell::of_number(45000)},
      // The built-in dates and times.
      {14, "", 45000, march15},
      {22, "", 45000.5, march15},
      {27, "", 45000, march15},
      {36, "", 45000, march15},
      {45, "", 45000, march15},
      {47, "", 45000, march15},
      {50, "", 45000, march15},
      {58, "", 45000, march15},
      // The built-in elapsed time.
      {46, "", 1.5, ImportCell::of_text("36:00:00")},
      // Letters in quotes, escaped, or in brackets are no date.
      {std::nullopt, "@", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "0.00E+00", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "[Red]0.00", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "[>100]0;0", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "[$-41F]#,##0.00", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "0\" days\"", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "0\\d", 45000, ImportCell::of_number(45000)},
      {std::nullopt, "#,##0_);[Red](#,##0)", 45000, ImportCell::of_number(45000)},
      // Date and time letters outside them are.
      {std::nullopt, "dd.mm.yyyy", 45000, march15},
      {std::nullopt, "[$-41F]d mmmm yyyy", 45000, march15},
      {std::nullopt, "[Red]yyyy-mm-dd", 45000, march15},
      {std::nullopt, "h:mm AM/PM", 45000.25, march15},
      // Elapsed time shows the duration.
      {std::nullopt, "[h]:mm", 1.5, ImportCell::of_text("36:00")},
      {std::nullopt, "[h]:mm", 1.5 + 59.6 / 86400, ImportCell::of_text("36:01")},
      {std::nullopt, "[mm]:ss", 0.01, ImportCell::of_text("14:24")},
      {std::nullopt, "[ss]", 0.001, ImportCell::of_text("86")},
      {std::nullopt, "[h]:mm:ss.00", 1 + 0.5 / 86400, ImportCell::of_text("24:00:00.50")},
      {std::nullopt, "[h]\"h\" mm\"m\"", 1.5, ImportCell::of_text("36h 00m")},
      {std::nullopt, "[h]:mm", -0.5, ImportCell::of_text("-12:00")},
      {std::nullopt, "[h]:mm;\\(\\-[h]:mm\\)", -0.5, ImportCell::of_text("(-12:00)")},
  };

  const auto xlsx = testing::write_xlsx(path("bicimler.xlsx"), [&](lxw_workbook* wb) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Veri");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      lxw_format* format = workbook_add_format(wb);
      if (cases[i].builtin) format_set_num_format_index(format, static_cast<std::uint8_t>(*cases[i].builtin));
      else format_set_num_format(format, cases[i].code.c_str());
      worksheet_write_number(ws, static_cast<lxw_row_t>(i), 0, cases[i].value, format);
    }
  });
  testing::XlsOptions o;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto id = static_cast<std::uint16_t>(cases[i].builtin.value_or(static_cast<int>(164 + i)));
    if (!cases[i].builtin) o.extra_globals += XlsBuilder::format(id, cases[i].code);
    o.extra_globals += XlsBuilder::xf(id);
    std::string number = XlsBuilder::cell(static_cast<std::uint16_t>(3 + i), 0, static_cast<std::uint16_t>(17 + i));
    XlsBuilder::put(number, cases[i].value);
    o.extra_records += XlsBuilder::record(0x0203, number);
  }
  const auto xls = file("bicimler.xls", XlsBuilder::workbook(o));

  auto from_xlsx = read_import_sheet(xlsx, std::nullopt);
  auto from_xls = read_import_sheet(xls, std::nullopt);
  ASSERT_TRUE(from_xlsx.has_value()) << from_xlsx.error().code;
  ASSERT_TRUE(from_xls.has_value()) << from_xls.error().code;
  ASSERT_EQ(from_xlsx->rows.size(), cases.size());
  ASSERT_EQ(from_xls->rows.size(), cases.size() + 3);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string what = cases[i].builtin ? "format " + std::to_string(*cases[i].builtin) : cases[i].code;
    EXPECT_EQ(from_xlsx->rows[i][0], cases[i].expected) << "xlsx " << what << " " << cell_text(from_xlsx->rows[i][0]);
    EXPECT_EQ(from_xls->rows[3 + i][0], cases[i].expected) << "xls " << what << " " << cell_text(from_xls->rows[3 + i][0]);
  }
}

// An element of another namespace with the local name of one the reader
// looks for is some other element; the main namespace may also be the
// strict one, or bound to a prefix.
struct NamespaceCase {
  const char* name;
  std::function<void(Parts&)> change;
  bool date1904;
  std::vector<ImportRowCells> rows;
};

TEST_F(WorkbookCells, XmlPartsAreReadByNamespaceAndPlace) {
  const std::string sheets = "<sheets><sheet name=\"Veri\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
  auto workbook = [&](const std::string& inside) {
    return testing::xml_head() + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\" xmlns:x15=\"" + kX15 +
           "\">" + inside + "</workbook>";
  };
  auto worksheet = [&](const std::string& inside) {
    return testing::xml_head() + "<worksheet xmlns=\"" + kMain + "\" xmlns:x14=\"" + kX15 + "\">" + inside +
           "</worksheet>";
  };
  const ImportCell first_1904 = ImportCell::of_date(date_of("1904-01-02"));
  const ImportCell first_1900 = ImportCell::of_date(date_of("1900-01-01"));
  const ImportCell gelir = ImportCell::of_text("Gelir");
  const std::vector<NamespaceCase> cases = {
      {"plain", [](Parts&) {}, true, {{first_1904, gelir}}},
      {"an extension workbookPr after the main one",
       [&](Parts& p) {
         set_part(p, "xl/workbook.xml",
                  workbook("<workbookPr date1904=\"1\"/>" + sheets +
                           "<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\">"
                           "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>"));
       },
       true, {{first_1904, gelir}}},
      {"the date system on an extension workbookPr only",
       [&](Parts& p) {
         set_part(p, "xl/workbook.xml",
                  workbook("<workbookPr/>" + sheets + "<extLst><ext uri=\"u\"><x15:workbookPr date1904=\"1\"/></ext></extLst>"));
       },
       false, {{first_1900, gelir}}},
      {"a sheet with an extension id beside its relationship id",
       [&](Parts& p) {
         set_part(p, "xl/workbook.xml",
                  workbook("<workbookPr date1904=\"1\"/><sheets><sheet name=\"Veri\" sheetId=\"1\" x15:id=\"rId9\" "
                           "r:id=\"rId1\"/></sheets>"));
       },
       true, {{first_1904, gelir}}},
      {"every part in the strict namespaces",
       [](Parts& p) {
         for (auto& [name, content] : p) {
           content = replace_all(content, kMain, "http://purl.oclc.org/ooxml/spreadsheetml/main");
           content = replace_all(content, kRel, "http://purl.oclc.org/ooxml/officeDocument/relationships");
         }
       },
       true, {{first_1904, gelir}}},
      {"the main namespace bound to a prefix",
       [](Parts& p) {
         set_part(p, "xl/worksheets/sheet1.xml",
                  testing::xml_head() + "<x:worksheet xmlns:x=\"" + kMain +
                      "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" s=\"1\"><x:v>1</x:v></x:c>"
                      "<x:c r=\"B1\" t=\"s\"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>");
       },
       true, {{first_1904, gelir}}},
      {"an extension inside a cell style",
       [&](Parts& p) {
         set_part(p, "xl/styles.xml",
                  testing::xml_head() + "<styleSheet xmlns=\"" + kMain + "\" xmlns:x15=\"" + kX15 +
                      "\"><cellXfs><xf numFmtId=\"0\"><extLst><ext uri=\"u\"><x15:xf numFmtId=\"0\"/></ext></extLst></xf>"
                      "<xf numFmtId=\"14\"/></cellXfs></styleSheet>");
       },
       true, {{first_1904, gelir}}},
      {"a format of conditional formatting with a cell style's format number",
       [&](Parts& p) {
         set_part(p, "xl/styles.xml",
                  testing::xml_head() + "<styleSheet xmlns=\"" + kMain + "\" xmlns:x15=\"" + kX15 +
                      "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
                      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs><extLst><ext uri=\"u\"><x15:dxfs>"
                      "<dxf><numFmt numFmtId=\"14\" formatCode=\"0.00\"/></dxf></x15:dxfs></ext></extLst></styleSheet>");
       },
       true, {{first_1904, gelir}}},
      {"an extension run inside a shared string",
       [&](Parts& p) {
         set_part(p, "xl/sharedStrings.xml",
                  testing::xml_head() + "<sst xmlns=\"" + kMain + "\" xmlns:x15=\"" + kX15 +
                      "\"><si><r><t>Gel</t></r><x15:r><x15:t>XX</x15:t></x15:r><r><t>ir</t></r></si></sst>");
       },
       true, {{first_1904, gelir}}},
      {"extension rows, cells and values in a worksheet",
       [&](Parts& p) {
         set_part(p, "xl/worksheets/sheet1.xml",
                  worksheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v><x14:v>9</x14:v></c>"
                            "<c r=\"B1\" t=\"s\"><v>0</v></c></row></sheetData><extLst><ext uri=\"u\">"
                            "<x14:row r=\"3\"><x14:c r=\"C3\"><x14:v>9</x14:v></x14:c></x14:row></ext></extLst>"));
       },
       true, {{first_1904, gelir}}},
  };
  for (const auto& c : cases) {
    Parts parts = testing::handmade_xlsx_parts("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>",
                                               "date1904=\"1\"", "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>", "",
                                               "<si><t>Gelir</t></si>");
    c.change(parts);
    const auto xlsx = testing::write_zip(path("ad-alani.xlsx"), parts);
    auto sheet = read_import_sheet(xlsx, std::nullopt);
    ASSERT_TRUE(sheet.has_value()) << c.name << ": " << sheet.error().code;
    EXPECT_EQ(sheet->date1904, c.date1904) << c.name;
    EXPECT_EQ(sheet->rows, c.rows) << c.name;
  }
}

// Excel 5 text in the code page its CODEPAGE record names.
struct CodePageCase {
  std::optional<std::uint16_t> code_page;
  std::string bytes;
  std::string text;  // empty: the workbook is refused
};

TEST_F(WorkbookCells, ExcelFiveTextIsDecodedByItsCodePage) {
  const std::vector<CodePageCase> cases = {
      {1252, "Caf\xE9 \x80 \x93x\x94", "Caf\u00E9 \u20AC \u201Cx\u201D"},
      {std::nullopt, "Caf\xE9 \x80", "Caf\u00E9 \u20AC"},  // no record: Windows-1252
      {1252, "a\x81z", "a\uFFFDz"},                         // a byte the page leaves out
      {1250, "\x8Akoda \xB9", "\u0160koda \u0105"},
      {1251, "\xCA\xE0\xF1\xF1\xE0", "\u041A\u0430\u0441\u0441\u0430"},
      {1253, "\xD4\xE1\xEC\xE5\xDF\xEF", "\u03A4\u03B1\u03BC\u03B5\u03AF\u03BF"},
      {1254, "Kay\xFDt \xDE\xF0\xDD", "Kay\u0131t \u015E\u011F\u0130"},
      {1255, "\xF9\xEC\xE5\xED", "\u05E9\u05DC\u05D5\u05DD"},
      {1256, "\xC8", "\u0628"},
      {1257, "\xD0", "\u0160"},
      {1258, "\xD0", "\u0110"},
      {437, "\x80\x87\x9C", "\u00C7\u00E7\u00A3"},
      {850, "\x9D", "\u00D8"},
      {10000, "\x8E", "\u00E9"},
      {32768, "\x8E", "\u00E9"},
      {932, "\x93\xFA\x96\x7B", "\u65E5\u672C"},
      {932, "a\x93", "a\uFFFD"},  // the lead byte of a character cut off
      // Pages this system has no decoder for are refused, not guessed.
      {10081, "Kay\xDCt", ""},
      {1200, "Kayit", ""},
      {12345, "Kayit", ""},
  };
  for (const auto& c : cases) {
    const std::string what = c.code_page ? std::to_string(*c.code_page) : "none";
    testing::XlsOptions o;
    o.biff5 = true;
    o.code_page = c.code_page;
    o.biff5_texts[0] = c.bytes;
    o.sheet_name = c.bytes;
    const auto xls = file("eski.xls", XlsBuilder::workbook(o));
    auto sheet = read_import_sheet(xls, std::nullopt);
    auto info = inspect_import_file(xls);
    if (c.text.empty()) {
      EXPECT_EQ(code_of(sheet), "import_unreadable") << what;
      EXPECT_EQ(code_of(info), "import_unreadable") << what;
      continue;
    }
    ASSERT_TRUE(sheet.has_value()) << what << ": " << sheet.error().code;
    ASSERT_TRUE(info.has_value()) << what << ": " << info.error().code;
    EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{c.text, 3}})) << what;
    ASSERT_EQ(sheet->rows.size(), 3u) << what;
    EXPECT_EQ(sheet->rows[0][0], ImportCell::of_text(c.text)) << what;
    EXPECT_EQ(sheet->rows[0][1], ImportCell::of_text("Tutar")) << what;
    EXPECT_EQ(sheet->rows[1][0], ImportCell::of_date(date_of("2023-03-15"))) << what;
  }
}

// Cells of records written under older record numbers, and texts longer
// than one record, which go on in CONTINUE records (each starting, in BIFF8,
// with the width of the characters that follow).
struct RecordCase {
  const char* name;
  std::string records;
  ImportCell expected;  // at D4
};

std::string formula_record(std::uint16_t type, std::uint16_t row, std::uint16_t col, std::optional<double> number) {
  std::string d = XlsBuilder::cell(row, col, 15);
  if (number) XlsBuilder::put(d, *number);
  else d += std::string("\0\0\0\0\0\0\xFF\xFF", 8);  // a text result, in the STRING record after it
  d += std::string(6, '\0');
  return XlsBuilder::record(type, d);
}

// A BIFF8 string record of `count` characters whose first `head` one-byte
// characters are in it and the rest in CONTINUE records of `pieces`.
std::string continued(std::uint16_t type, std::string prefix, std::uint16_t count, std::string_view head,
                      const std::vector<std::string>& pieces) {
  XlsBuilder::put<std::uint16_t>(prefix, count);
  prefix += '\0';
  prefix += head;
  std::string out = XlsBuilder::record(type, prefix);
  for (const auto& piece : pieces) out += XlsBuilder::record(0x003C, piece);
  return out;
}

std::string wide(std::u16string_view text) {
  std::string out("\x01", 1);
  for (char16_t c : text) XlsBuilder::put<std::uint16_t>(out, static_cast<std::uint16_t>(c));
  return out;
}

TEST_F(WorkbookCells, XlsRecordsAreReadWholeAndUnderTheirOlderNumbers) {
  std::string long_text;
  for (int i = 0; long_text.size() < 11'400; ++i) long_text += static_cast<char>('0' + i % 10);
  long_text.resize(11'400);
  // One record holds 8,224 bytes: the count, the width and 8,221 characters.
  const std::string_view in_first = std::string_view(long_text).substr(0, 8'221);
  const std::string rest = std::string("\0", 1) + long_text.substr(8'221);

  const std::vector<RecordCase> cases = {
      {"a formula numbered 0x0406", formula_record(0x0406, 3, 3, 12.5), ImportCell::of_number(12.5)},
      {"a formula numbered 0x0206", formula_record(0x0206, 3, 3, -7), ImportCell::of_number(-7)},
      {"a text formula numbered 0x0406",
       formula_record(0x0406, 3, 3, std::nullopt) + continued(0x0207, "", 5, "hesap", {}), ImportCell::of_text("hesap")},
      {"a formula's long text", formula_record(0x0006, 3, 3, std::nullopt) + continued(0x0207, "", 11'400, in_first, {rest}),
       ImportCell::of_text(long_text)},
      {"a formula's text going on in two-byte characters",
       formula_record(0x0006, 3, 3, std::nullopt) + continued(0x0207, "", 14, "G", {wide(u"\u0131da ve i\u00E7ecek")}),
       ImportCell::of_text("G\u0131da ve i\u00E7ecek")},
      {"a formula's text over three records",
       formula_record(0x0006, 3, 3, std::nullopt) +
           continued(0x0207, "", 8, "Ka", {wide(u"s\u0131"), std::string("\0 Def", 5)}),
       ImportCell::of_text("Kas\u0131 Def")},
      {"a label going on", continued(0x0204, XlsBuilder::cell(3, 3, 15), 12, "Kasa ", {std::string("\0Defteri", 8)}),
       ImportCell::of_text("Kasa Defteri")},
  };
  for (const auto& c : cases) {
    testing::XlsOptions o;
    o.extra_records = c.records;
    auto sheet = read_import_sheet(file("kayit.xls", XlsBuilder::workbook(o)), std::nullopt);
    ASSERT_TRUE(sheet.has_value()) << c.name << ": " << sheet.error().code;
    ASSERT_EQ(sheet->rows.size(), 4u) << c.name;
    EXPECT_EQ(sheet->rows[3][3], c.expected) << c.name << ": " << cell_text(sheet->rows[3][3]).size();
  }
}

// Characters escaped as _xHHHH_ wherever .xlsx text is read.
struct EscapeCase {
  std::string stored;
  std::string shown;
};

TEST_F(WorkbookCells, XlsxTextEscapesAreDecoded) {
  const std::vector<EscapeCase> cases = {
      {"Sat\u0131r_x000D_2", "Sat\u0131r\r2"},
      {"100_x0020_TL", "100 TL"},
      {"_x0041__x0042_", "AB"},
      {"_x005F_x000D_", "_x000D_"},
      {"a_x000d_b", "a\rb"},
      {"_xD83D__xDE00_", "\U0001F600"},
      {"_xD83D_!", "\uFFFD!"},
      {"_x00G1_ a_x a_x0041", "_x00G1_ a_x a_x0041"},
      {"__x0041_", "_A"},
  };
  for (const auto& c : cases) {
    const std::string shared = "<si><t>" + c.stored + "</t></si><si><r><t>[</t></r><r><t>" + c.stored + "</t></r></si>";
    Parts parts = testing::handmade_xlsx_parts(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>" + c.stored + "</t></is></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><r><t>[</t></r><r><t>" + c.stored + "</t></r></is></c>"
        "<c r=\"E1\" t=\"str\"><f>A1</f><v>" + c.stored + "</v></c></row>",
        "", "<xf numFmtId=\"0\"/>", "", shared);
    for (auto& [name, content] : parts)
      if (name == "xl/workbook.xml") content = replace_all(content, "name=\"Veri\"", "name=\"" + c.stored + "\"");
    const auto xlsx = testing::write_zip(path("kacis.xlsx"), parts);
    auto info = inspect_import_file(xlsx);
    ASSERT_TRUE(info.has_value()) << c.stored << ": " << info.error().code;
    EXPECT_EQ(info->sheets.at(0).name, c.shown) << c.stored;
    auto sheet = read_import_sheet(xlsx, std::nullopt);
    ASSERT_TRUE(sheet.has_value()) << c.stored << ": " << sheet.error().code;
    const std::string bracketed = "[" + c.shown;
    EXPECT_EQ(sheet->rows[0], (ImportRowCells{ImportCell::of_text(c.shown), ImportCell::of_text(bracketed),
                                                 ImportCell::of_text(c.shown), ImportCell::of_text(bracketed),
                                                 ImportCell::of_text(c.shown)}))
        << c.stored;
  }
}

// A value element that holds nothing is no value: the cell is empty, and
// the rest of the sheet is read.
struct EmptyValueCase {
  const char* cell;  // at A1, beside B1 holding 7
  ImportCell expected;
};

TEST_F(WorkbookCells, EmptyValueElementsAreEmptyCells) {
  const ImportCell E = ImportCell::empty();
  const std::vector<EmptyValueCase> cases = {
      {"<c r=\"A1\" t=\"s\"><v/></c>", E},
      {"<c r=\"A1\" t=\"s\"><v></v></c>", E},
      {"<c r=\"A1\" t=\"s\"/>", E},
      {"<c r=\"A1\"><v/></c>", E},
      {"<c r=\"A1\" s=\"1\"><v/></c>", E},
      {"<c r=\"A1\" t=\"b\"><v/></c>", E},
      {"<c r=\"A1\" t=\"e\"><v/></c>", E},
      {"<c r=\"A1\" t=\"str\"><f>\"\"</f><v/></c>", E},
      {"<c r=\"A1\" t=\"d\"><v/></c>", E},
      {"<c r=\"A1\" t=\"inlineStr\"><is/></c>", E},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t/></is></c>", E},
      // Values with white space around them, and an empty place.
      {"<c r=\"A1\" t=\"s\"><v> 0\n</v></c>", ImportCell::of_text("Gelir")},
      {"<c r=\"A1\" t=\"b\"><v> 1 </v></c>", ImportCell::of_text("1")},
      {"<c r=\"A1\" s=\"\"><v> 12.5 </v></c>", ImportCell::of_number(12.5)},
      {"<c r=\"\"><v>5</v></c>", ImportCell::of_number(5)},
  };
  for (const auto& c : cases) {
    const auto xlsx = testing::write_handmade_xlsx(
        path("bos.xlsx"), std::string("<row r=\"1\">") + c.cell + "<c r=\"B1\"><v>7</v></c></row>", "",
        "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>", "", "<si><t>Gelir</t></si>");
    auto sheet = read_import_sheet(xlsx, std::nullopt);
    ASSERT_TRUE(sheet.has_value()) << c.cell << ": " << sheet.error().code;
    EXPECT_EQ(sheet->rows, (std::vector<ImportRowCells>{{c.expected, ImportCell::of_number(7)}})) << c.cell;
    auto info = inspect_import_file(xlsx);
    ASSERT_TRUE(info.has_value()) << c.cell;
    EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Veri", 1}})) << c.cell;
  }
}

}  // namespace
}  // namespace ov
