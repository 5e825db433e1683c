// Reading import files: kinds, limits, delimited text, workbooks and their refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "services/import/read.h"
#include "support_storage/fixture_book.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::write_bytes;

std::vector<std::vector<std::string>> rows_of(std::string_view bytes) {
  auto rows = read_delimited_rows(bytes);
  EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error().code);
  return rows ? *rows : std::vector<std::vector<std::string>>{};
}

using Rows = std::vector<std::vector<std::string>>;

class ImportFiles : public ::testing::Test {
 protected:
  std::filesystem::path file(std::string_view name, std::string_view bytes) { return write_bytes(dir_ / name, bytes); }
  std::filesystem::path path(std::string_view name) const { return dir_ / name; }

  static std::string code_of(const Result<ImportFileInfo>& r) { return r ? "ok" : r.error().code; }
  static std::string code_of(const Result<ImportSheet>& r) { return r ? "ok" : r.error().code; }

  testing::TempDir dir_;
};

TEST_F(ImportFiles, KindComesFromTheExtensionAlone) {
  const std::pair<const char*, std::optional<ImportFileKind>> cases[] = {
      {"Kasa.XLSM", ImportFileKind::Xlsx}, {"kasa.xlsx", ImportFileKind::Xlsx}, {"kasa.Xls", ImportFileKind::Xls},
      {"kasa.TXT", ImportFileKind::Csv},   {"kasa.csv", ImportFileKind::Csv},   {"kasa.ods", std::nullopt},
      {"kasa.xlsb", std::nullopt},         {"kasa.tsv", std::nullopt},          {"kasa", std::nullopt},
      {".csv", std::nullopt},              {"..", std::nullopt},                {"kasa.", std::nullopt},
      {"a.b.csv", ImportFileKind::Csv},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    auto got = import_file_kind(path(name));
    if (kind) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *kind);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), AppError::validation("import_unsupported_file"));
    }
  }
  EXPECT_FALSE(import_file_kind(dir_.path() / "kasa.c\xFFsv").has_value());
  EXPECT_EQ(import_file_kind(dir_.path() / "kasa.\xFF").error().code, "import_unsupported_file");
}

TEST_F(ImportFiles, UnsupportedFilesAreRefusedBeforeReading) {
  // None of these exists: a read would say import_unreadable.
  for (const char* name : {"kasa.ods", "kasa", ".csv"}) {
    EXPECT_EQ(code_of(inspect_import_file(path(name))), "import_unsupported_file") << name;
    EXPECT_EQ(code_of(read_import_sheet(path(name), std::nullopt)), "import_unsupported_file") << name;
  }
  EXPECT_EQ(code_of(inspect_import_file(path("yok.csv"))), "import_unreadable");
  std::filesystem::create_directory(path("klasor.csv"));
  EXPECT_EQ(code_of(inspect_import_file(path("klasor.csv"))), "import_unreadable");
}

TEST_F(ImportFiles, SizeLimitIsSixtyFourMebibytesInclusive) {
  const auto exact = path("tam.csv");
  { std::ofstream(exact, std::ios::binary); }
  std::filesystem::resize_file(exact, kImportMaxFileBytes);
  auto read = read_import_bytes(exact);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), kImportMaxFileBytes);

  std::filesystem::resize_file(exact, kImportMaxFileBytes + 1);
  EXPECT_EQ(read_import_bytes(exact).error(), AppError::validation("import_too_large"));
  EXPECT_EQ(code_of(inspect_import_file(exact)), "import_too_large");
}

TEST(ImportDelimited, DelimiterChoice) {
  EXPECT_EQ(rows_of("a;b;c\n1;2;3\n"), (Rows{{"a", "b", "c"}, {"1", "2", "3"}}));
  EXPECT_EQ(rows_of("a,b,c\n1,2,3\n"), (Rows{{"a", "b", "c"}, {"1", "2", "3"}}));
  EXPECT_EQ(rows_of("a\tb\n1\t2\n"), (Rows{{"a", "b"}, {"1", "2"}}));
  EXPECT_EQ(rows_of("1;2\n1,2\n"), (Rows{{"1", "2"}, {"1,2"}}));  // a tie keeps the semicolon
  EXPECT_EQ(rows_of("x"), (Rows{{"x"}}));
  // The quoted semicolon scores nothing, so the comma wins and the field stays whole.
  EXPECT_EQ(rows_of("\"a;b\",c\n\"d;e\",f\n"), (Rows{{"a;b", "c"}, {"d;e", "f"}}));
  EXPECT_EQ(choose_import_delimiter("a,b;c\na,b\n"), ',');  // 2 lines × 2 commas beats 1 × 1
  // Only the first twenty non-blank lines count.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "a;b\n";
  for (int i = 0; i < 40; ++i) text += "a,b,c,d\n";
  EXPECT_EQ(choose_import_delimiter(text), ';');
  EXPECT_EQ(choose_import_delimiter("\n\n   \r\na,b\n"), ',');
}

TEST(ImportDelimited, RecordsQuotesAndLineEnds) {
  EXPECT_EQ(rows_of("a;b\r\nc;d\re;f\n"), (Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
  EXPECT_EQ(rows_of("a;b\n\n\r\n\nc;d"), (Rows{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(rows_of(" \n"), (Rows{{" "}}));
  EXPECT_EQ(rows_of("\"a\nb\";\"say \"\"hi\"\"\"\n"), (Rows{{"a\nb", "say \"hi\""}}));
  EXPECT_EQ(rows_of("a;;c;\n"), (Rows{{"a", "", "c", ""}}));
  EXPECT_EQ(rows_of("a;b;c\n1\n"), (Rows{{"a", "b", "c"}, {"1"}}));
  EXPECT_EQ(rows_of(" a ; b \n"), (Rows{{" a ", " b "}}));
  EXPECT_EQ(rows_of("\"\"\n"), (Rows{{""}}));
  EXPECT_EQ(rows_of(""), Rows{});
}

TEST(ImportDelimited, ByteOrderMarkAndSingleByteText) {
  EXPECT_EQ(rows_of("\xEF\xBB\xBFTarih;Tutar\n"), (Rows{{"Tarih", "Tutar"}}));
  // Not UTF-8 as a whole, so every byte is one character, the valid pair included.
  EXPECT_EQ(rows_of("Kay\xFDt;\x8A;\xC3\xA7\n"), (Rows{{"Kay\u0131t", "\u008A", "\u00C3\u00A7"}}));
  EXPECT_EQ(decode_import_text("\x80\x85\x91\x92\x93\x94\x96\x97\xD0\xDD\xDE\xF0\xFD\xFE\xE7"),
            "\u20AC\u2026\u2018\u2019\u201C\u201D\u2013\u2014\u011E\u0130\u015E\u011F\u0131\u015F\u00E7");
  EXPECT_EQ(decode_import_text("\xC3\xA7"), "\u00E7");
}

TEST(ImportDelimited, RecordLimit) {
  std::string text;
  for (std::uint64_t i = 0; i < kImportMaxRows; ++i) text += "a\n";
  auto at_limit = read_delimited_rows(text);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->size(), kImportMaxRows);
  text += "a";
  EXPECT_EQ(read_delimited_rows(text).error(), AppError::validation("import_too_large"));
}

TEST_F(ImportFiles, InspectingDelimitedText) {
  auto info = inspect_import_file(file("kasa.csv", "abc"));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(*info, (ImportFileInfo{"kasa.csv", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                                   {{"", 1}}, ImportFileKind::Csv}));

  auto empty = inspect_import_file(file("bos.csv", ""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->sheets, (std::vector<ImportSheetInfo>{{"", 0}}));

  // The mark is in the digest but not in the first cell.
  auto with_bom = inspect_import_file(file("bom.csv", "\xEF\xBB\xBF" "abc"));
  ASSERT_TRUE(with_bom.has_value());
  EXPECT_NE(with_bom->file_hash, info->file_hash);
  auto sheet = read_import_sheet(path("bom.csv"), std::string("yok sayılır"));
  ASSERT_TRUE(sheet.has_value());
  EXPECT_EQ(sheet->rows, (std::vector<ImportRowCells>{{ImportCell::of_text("abc")}}));
  EXPECT_FALSE(sheet->date1904);

  auto odd_name = inspect_import_file(file("kasa\xFF.csv", "a"));
  ASSERT_TRUE(odd_name.has_value());
  EXPECT_EQ(odd_name->name, "dosya");
}

TEST_F(ImportFiles, DelimitedFieldsAreUntrimmedTextCells) {
  auto sheet = read_import_sheet(file("kasa.txt", "Tarih;Tutar\n 13.05.2024 ;;\n"), std::nullopt);
  ASSERT_TRUE(sheet.has_value());
  ASSERT_EQ(sheet->rows.size(), 2u);
  EXPECT_EQ(sheet->rows[1], (ImportRowCells{ImportCell::of_text(" 13.05.2024 "), ImportCell::of_text(""),
                                            ImportCell::of_text("")}));
}

TEST_F(ImportFiles, WorkbookSheetsRowCountsAndCellKinds) {
  const auto xlsx = testing::write_xlsx(path("kasa.xlsx"), [](lxw_workbook* wb) {
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_worksheet* first = workbook_add_worksheet(wb, "Ocak");
    worksheet_write_string(first, 2, 2, "Tarih", nullptr);  // C3
    worksheet_write_string(first, 2, 3, "Tutar", nullptr);
    lxw_datetime may{2024, 5, 13, 0, 0, 0};
    worksheet_write_datetime(first, 3, 2, &may, date);
    worksheet_write_number(first, 3, 3, 1250.5, nullptr);
    worksheet_write_boolean(first, 4, 2, 1, nullptr);
    worksheet_write_boolean(first, 4, 3, 0, nullptr);
    worksheet_write_string(first, 5, 2, "   ", nullptr);
    worksheet_write_string(first, 5, 4, "  Gelir ", nullptr);
    workbook_add_worksheet(wb, "Bo\u015F");
    lxw_worksheet* third = workbook_add_worksheet(wb, "\u015Eubat");
    worksheet_write_number(third, 0, 0, 7, nullptr);
  });
  auto info = inspect_import_file(xlsx);
  ASSERT_TRUE(info.has_value()) << info.error().code;
  EXPECT_EQ(info->kind, ImportFileKind::Xlsx);
  EXPECT_EQ(info->file_hash.size(), 64u);
  EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Ocak", 4}, {"Bo\u015F", 0}, {"\u015Eubat", 1}}));

  for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>(" Ocak "),
                                                 std::optional<std::string>("  ")}) {
    auto sheet = read_import_sheet(xlsx, name);
    ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
    const auto& rows = sheet->rows;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[0].empty());
    EXPECT_TRUE(rows[1].empty());
    const ImportCell E = ImportCell::empty();
    EXPECT_EQ(rows[2], (ImportRowCells{E, E, ImportCell::of_text("Tarih"), ImportCell::of_text("Tutar"), E}));
    EXPECT_EQ(rows[3], (ImportRowCells{E, E, ImportCell::of_date(date_of("2024-05-13")), ImportCell::of_number(1250.5), E}));
    EXPECT_EQ(rows[4], (ImportRowCells{E, E, ImportCell::of_text("1"), ImportCell::of_text("0"), E}));
    EXPECT_EQ(rows[5], (ImportRowCells{E, E, E, E, ImportCell::of_text("  Gelir ")}));
  }
  auto other = read_import_sheet(xlsx, std::string("\u015Eubat"));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->rows, (std::vector<ImportRowCells>{{ImportCell::of_number(7)}}));
  auto empty = read_import_sheet(xlsx, std::string("Bo\u015F"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->rows.empty());
  EXPECT_EQ(code_of(read_import_sheet(xlsx, std::string("ocak"))), "import_sheet_not_found");

  // One reading gives the description and the sheet together, as the two calls do apart.
  auto both = read_import_file(xlsx, std::string("\u015Eubat"));
  ASSERT_TRUE(both.has_value()) << both.error().code;
  EXPECT_EQ(both->info.file_hash, info->file_hash);
  EXPECT_EQ(both->info.sheets, info->sheets);
  EXPECT_EQ(both->sheet, *other);
  auto missing = read_import_file(xlsx, std::string("ocak"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "import_sheet_not_found");
}

TEST_F(ImportFiles, HandmadeWorkbookCellTypesAndDateSystem) {
  const auto xlsx = testing::write_handmade_xlsx(
      path("el.xlsm"),
      "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>sat\u0131r</t></is></c><c r=\"D1\" t=\"d\"><v>2024-05-13T00:00:00</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c><c r=\"B2\" s=\"2\"><v>45000.5</v></c><c r=\"C2\" t=\"str\"><v>x</v></c>"
      "<c r=\"D2\"/><c s=\"0\"><v>3</v></c></row>",
      "date1904=\"1\"", "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>",
      "<numFmt numFmtId=\"164\" formatCode=\"[$-41F]dd\\ mmmm\\ yyyy\"/>",
      "<si><r><t>Gel</t></r><r><t>ir</t></r><rPh><t>x</t></rPh></si>");
  auto sheet = read_import_sheet(xlsx, std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  EXPECT_TRUE(sheet->date1904);
  ASSERT_EQ(sheet->rows.size(), 2u);
  const ImportCell E = ImportCell::empty();
  EXPECT_EQ(sheet->rows[0], (ImportRowCells{E, ImportCell::of_text("Gelir"), ImportCell::of_text("sat\u0131r"),
                                            ImportCell::of_text("2024-05-13T00:00:00"), E}));
  EXPECT_EQ(sheet->rows[1], (ImportRowCells{ImportCell::of_date(date_of("1904-01-01")),
                                            ImportCell::of_date(date_of("2027-03-16")), ImportCell::of_text("x"), E,
                                            ImportCell::of_number(3)}));
}

TEST_F(ImportFiles, BrokenWorkbooksAreUnreadable) {
  const auto bad_string = testing::write_handmade_xlsx(path("s.xlsx"), "<row><c t=\"s\"><v>5</v></c></row>");
  EXPECT_EQ(code_of(read_import_sheet(bad_string, std::nullopt)), "import_unreadable");
  auto info = inspect_import_file(bad_string);  // a sheet that cannot be read counts 0 rows
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Veri", 0}}));

  const auto bad_xml = testing::write_handmade_xlsx(path("x.xlsx"), "<row><c><v>1</v></row>");
  EXPECT_EQ(code_of(read_import_sheet(bad_xml, std::nullopt)), "import_unreadable");

  const auto no_workbook = testing::write_zip(path("z.xlsx"), {{"a.txt", "a"}});
  EXPECT_EQ(code_of(inspect_import_file(no_workbook)), "import_unreadable");
  EXPECT_EQ(code_of(inspect_import_file(file("d.xlsx", "not a workbook"))), "import_unreadable");
  EXPECT_EQ(code_of(inspect_import_file(file("d.xls", "not a workbook"))), "import_unreadable");
  EXPECT_EQ(code_of(inspect_import_file(file("e.xlsx", ""))), "import_unreadable");
  // A compound file that is no workbook.
  EXPECT_EQ(code_of(inspect_import_file(file("c.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                          std::string(1024, '\0')))),
            "import_unreadable");
}

TEST_F(ImportFiles, ContentDecidesTheWorkbookFormat) {
  const auto xlsx = testing::write_xlsx(path("gercek.xlsx"), [](lxw_workbook* wb) {
    worksheet_write_string(workbook_add_worksheet(wb, "Veri"), 0, 0, "Tarih", nullptr);
  });
  const auto as_xls = file("yanlis.xls", testing::read_bytes(xlsx));
  auto info = inspect_import_file(as_xls);
  ASSERT_TRUE(info.has_value()) << info.error().code;
  EXPECT_EQ(info->kind, ImportFileKind::Xls);
  EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Veri", 1}}));
  auto sheet = read_import_sheet(as_xls, std::nullopt);
  ASSERT_TRUE(sheet.has_value());
  EXPECT_EQ(sheet->rows, (std::vector<ImportRowCells>{{ImportCell::of_text("Tarih")}}));
}

TEST_F(ImportFiles, EncryptedPackageIsPasswordProtected) {
  std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  bytes += std::string(200, '\0');
  for (char c : std::string_view("EncryptedPackage")) {
    bytes += c;
    bytes += '\0';
  }
  bytes += std::string(100, '\0');
  for (const char* name : {"sifreli.xlsx", "sifreli.xls"}) {
    const auto p = file(name, bytes);
    EXPECT_EQ(code_of(inspect_import_file(p)), "import_password_protected") << name;
    EXPECT_EQ(code_of(read_import_sheet(p, std::nullopt)), "import_password_protected") << name;
  }
  // The stream name alone, without the compound-file signature, is no protection.
  EXPECT_EQ(code_of(inspect_import_file(file("duz.xlsx", bytes.substr(8)))), "import_unreadable");
}

TEST_F(ImportFiles, ZipGuardCountsEntriesAndUncompressedSizes) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i <= 10'000; ++i) many.emplace_back("p" + std::to_string(i), "");
  EXPECT_EQ(code_of(inspect_import_file(testing::write_zip(path("cok.xlsx"), many))), "import_too_large");
  many.pop_back();
  // 10,000 entries pass the guard; the archive then is no workbook.
  EXPECT_EQ(code_of(inspect_import_file(testing::write_zip(path("sinir.xlsx"), many))), "import_unreadable");

  // One stored entry whose recorded size claims more than 512 MiB.
  std::string bytes = testing::read_bytes(testing::write_zip(path("kucuk.xlsx"), {{"a", "x"}}));
  const std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  const std::uint32_t claimed = kImportMaxZipBytes + 1;
  for (int i = 0; i < 4; ++i) {
    bytes[central + 24 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
    bytes[22 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);  // the local header says the same
  }
  // The guard follows the content, whatever the name says.
  for (const char* name : {"sisik.xlsx", "sisik.xls"}) {
    EXPECT_EQ(code_of(inspect_import_file(file(name, bytes))), "import_too_large") << name;
    EXPECT_EQ(code_of(read_import_sheet(path(name), std::nullopt)), "import_too_large") << name;
  }
}

TEST_F(ImportFiles, XlsWorkbookThroughItsOwnReader) {
  const auto xls = file("eski.xls", testing::XlsBuilder::workbook());
  auto info = inspect_import_file(xls);
  ASSERT_TRUE(info.has_value()) << info.error().code;
  EXPECT_EQ(info->kind, ImportFileKind::Xls);
  EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Veri", 3}}));
  auto sheet = read_import_sheet(xls, std::string(" Veri "));
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  EXPECT_FALSE(sheet->date1904);
  const ImportCell E = ImportCell::empty();
  EXPECT_EQ(sheet->rows, (std::vector<ImportRowCells>{
                             {ImportCell::of_text("Tarih"), ImportCell::of_text("Tutar"), E},
                             {ImportCell::of_date(date_of("2023-03-15")), ImportCell::of_number(1250.5), E},
                             {ImportCell::of_text("Kay\u0131t"), E, ImportCell::of_number(7)},
                         }));
  EXPECT_EQ(code_of(read_import_sheet(xls, std::string("veri"))), "import_sheet_not_found");

  auto of1904 = read_import_sheet(file("eski1904.xls", testing::XlsBuilder::workbook(true)), std::nullopt);
  ASSERT_TRUE(of1904.has_value());
  EXPECT_TRUE(of1904->date1904);
  EXPECT_EQ(of1904->rows[1][0], ImportCell::of_date(date_of("2027-03-16")));

  // XLS content under an .xlsx name goes through the content-detecting open.
  auto renamed = read_import_sheet(file("yeni.xlsx", testing::XlsBuilder::workbook()), std::nullopt);
  ASSERT_TRUE(renamed.has_value()) << renamed.error().code;
  EXPECT_EQ(renamed->rows, sheet->rows);
}

TEST_F(ImportFiles, XlsCellRecordsOfEveryKind) {
  using testing::XlsBuilder;
  testing::XlsOptions o;
  o.sst_claim = 4;
  // A fourth shared string that starts in one-byte characters and goes on,
  // past the record's end, in two-byte ones: "Gıda ve içecek".
  std::string fourth;
  XlsBuilder::put<std::uint16_t>(fourth, 14);
  fourth += '\0';
  fourth += "G";
  o.more_strings = fourth;
  std::string rest("\x01", 1);
  for (char16_t c : std::u16string(u"\u0131da ve i\u00E7ecek")) XlsBuilder::put<std::uint16_t>(rest, static_cast<std::uint16_t>(c));
  o.after_sst = XlsBuilder::record(0x003C, rest);
  auto text_record = [](std::uint16_t type, std::string head, std::string_view text) {
    XlsBuilder::put<std::uint16_t>(head, static_cast<std::uint16_t>(text.size()));
    head += '\0';
    head += text;
    return XlsBuilder::record(type, head);
  };
  std::string boolean = XlsBuilder::cell(3, 1, 15) + std::string("\x01\x00", 2);
  std::string error = XlsBuilder::cell(3, 2, 15) + std::string("\x07\x01", 2);
  std::string formula = XlsBuilder::cell(4, 0, 15) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0');
  std::string number_formula = XlsBuilder::cell(4, 2, 15);
  XlsBuilder::put(number_formula, 2.5);
  number_formula += std::string(6, '\0');
  std::string mulrk = XlsBuilder::cell(5, 0, 0).substr(0, 4);
  for (std::uint32_t v : {(1u << 2) | 2u, (12345u << 2) | 3u}) {
    XlsBuilder::put<std::uint16_t>(mulrk, 15);
    XlsBuilder::put<std::uint32_t>(mulrk, v);
  }
  XlsBuilder::put<std::uint16_t>(mulrk, 1);
  std::string sst_cell = XlsBuilder::cell(6, 0, 15);
  XlsBuilder::put<std::uint32_t>(sst_cell, 3);
  o.extra_records = text_record(0x0204, XlsBuilder::cell(3, 0, 15), "Kasa") + XlsBuilder::record(0x0205, boolean) +
                    XlsBuilder::record(0x0205, error) + XlsBuilder::record(0x0006, formula) +
                    text_record(0x0207, "", "hesap") + XlsBuilder::record(0x0006, number_formula) +
                    XlsBuilder::record(0x00BD, mulrk) + XlsBuilder::record(0x00FD, sst_cell);
  auto sheet = read_import_sheet(file("kayitlar.xls", XlsBuilder::workbook(o)), std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  ASSERT_EQ(sheet->rows.size(), 7u);
  const ImportCell E = ImportCell::empty();
  EXPECT_EQ(sheet->rows[3], (ImportRowCells{ImportCell::of_text("Kasa"), ImportCell::of_text("1"), E}));
  EXPECT_EQ(sheet->rows[4], (ImportRowCells{ImportCell::of_text("hesap"), E, ImportCell::of_number(2.5)}));
  EXPECT_EQ(sheet->rows[5], (ImportRowCells{ImportCell::of_number(1), ImportCell::of_number(123.45), E}));
  EXPECT_EQ(sheet->rows[6], (ImportRowCells{ImportCell::of_text("G\u0131da ve i\u00E7ecek"), E, E}));
}

TEST_F(ImportFiles, XlsWithAPasswordIsRefused) {
  const std::string bytes = testing::XlsBuilder::workbook(false, true);
  for (const char* name : {"sifre.xls", "sifre.xlsx"}) {
    EXPECT_EQ(code_of(inspect_import_file(file(name, bytes))), "import_password_protected") << name;
    EXPECT_EQ(code_of(read_import_sheet(path(name), std::nullopt)), "import_password_protected") << name;
  }
}

// Sheets whose used range is far larger than what they hold: each is read as
// laid out (every row of the range as wide as the widest), while what the
// rows keep follows the cells the file holds.
TEST_F(ImportFiles, SparseSheetsAreReadAsLaidOut) {
  struct At {
    std::size_t row, col;
    ImportCell cell;
  };
  struct Case {
    const char* name;
    std::string sheet_data;  // for an .xlsx; empty for the .xls below
    std::size_t rows, width, used;
    std::vector<At> cells;
  };
  const ImportCell E = ImportCell::empty();
  std::string every_row;
  for (int r = 1; r <= 1000; ++r) {
    const std::string n = std::to_string(r);
    every_row += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD" + n + "\"><v>1</v></c></row>";
  }
  const Case cases[] = {
      {"genis.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1000\"><c r=\"XFD1000\"><v>2</v></c></row>",
       1000, 16384, 1000, {{0, 0, ImportCell::of_number(1)}, {999, 16383, ImportCell::of_number(2)}, {500, 7, E}, {999, 0, E}}},
      {"dar.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1000\"><c r=\"Z1000\"><v>2</v></c></row>",
       1000, 26, 1000, {{999, 25, ImportCell::of_number(2)}, {0, 25, E}}},
      {"uzun-genis.xlsx",
       "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"250000\"><c r=\"XFD250000\"><v>2</v></c></row>", 250'000,
       16384, 250'000, {{249'999, 16383, ImportCell::of_number(2)}, {249'999, 16382, E}, {1, 0, E}}},
      {"son-satir.xlsx", "<row r=\"1048576\"><c r=\"XFD1048576\"><v>3</v></c></row>", 1'048'576, 16384, 1,
       {{1'048'575, 16383, ImportCell::of_number(3)}, {1'048'575, 0, E}}},
      {"her-satir.xlsx", every_row, 1000, 16384, 1000,
       {{0, 0, ImportCell::of_number(1)}, {0, 16383, ImportCell::of_number(1)}, {737, 0, ImportCell::of_number(738)},
        {737, 9000, E}}},
      // Rows out of order and met again: a later cell replaces the one at its place.
      {"sirasiz.xlsx",
       "<row r=\"5\"><c r=\"B5\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"XFD2\"><v>3</v></c></row>"
       "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"C5\"><v>6</v></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c></row>",
       5, 16384, 4,
       {{4, 1, ImportCell::of_text("x")}, {4, 2, ImportCell::of_number(6)}, {1, 0, E}, {1, 16383, ImportCell::of_number(3)},
        {2, 1, E}}},
      // One cell in A1 and one in IV65536, the corners of an .xls sheet.
      {"seyrek.xls", "", 65'536, 256, 65'536,
       {{0, 0, ImportCell::of_text("Tarih")}, {65'535, 255, ImportCell::of_number(2.5)}, {65'535, 254, E}, {3, 0, E}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path written;
    if (c.sheet_data.empty()) {
      testing::XlsOptions far;
      std::string corner = testing::XlsBuilder::cell(65'535, 255, 15);
      testing::XlsBuilder::put(corner, 2.5);
      far.extra_records = testing::XlsBuilder::record(0x0203, corner);
      written = file(c.name, testing::XlsBuilder::workbook(far));
    } else {
      written = testing::write_handmade_xlsx(path(c.name), c.sheet_data);
    }
    auto both = read_import_file(written, std::nullopt);
    ASSERT_TRUE(both.has_value()) << both.error().code;
    EXPECT_EQ(both->info.sheets.at(0).rows, c.used);
    const ImportRows& rows = both->sheet.rows;
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.width(), c.width);
    EXPECT_EQ(rows[c.rows - 1].size(), c.width);
    EXPECT_EQ(rows[c.rows - c.used].size(), c.width);
    if (c.used < c.rows) {
      EXPECT_TRUE(rows[c.rows - c.used - 1].empty());
    }
    for (const At& at : c.cells) EXPECT_EQ(rows[at.row][at.col], at.cell) << at.row << "," << at.col;
    // What the rows keep is the cells held and a row table of the used range, not the rectangle.
    EXPECT_LT(rows.bytes(), std::uint64_t{16} << 20);
  }
}

TEST_F(ImportFiles, APartWithADocumentTypeIsNotRead) {
  // A part with a document type (the road to entity expansion) is not read.
  const auto doctype = testing::write_handmade_xlsx(
      path("dtd.xlsx"), "<row><c t=\"inlineStr\"><is><t>&a;</t></is></c></row>", "", "<xf numFmtId=\"0\"/>", "", "",
      "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>");
  EXPECT_EQ(code_of(read_import_sheet(doctype, std::nullopt)), "import_unreadable");
}

TEST(ImportSerialDates, BothDateSystems) {
  EXPECT_EQ(workbook_serial_date(1, false), date_of("1900-01-01"));
  EXPECT_EQ(workbook_serial_date(59, false), date_of("1900-02-28"));
  EXPECT_EQ(workbook_serial_date(60, false), std::nullopt);
  EXPECT_EQ(workbook_serial_date(61, false), date_of("1900-03-01"));
  EXPECT_EQ(workbook_serial_date(45000, false), date_of("2023-03-15"));
  EXPECT_EQ(workbook_serial_date(0, false), std::nullopt);
  EXPECT_EQ(workbook_serial_date(-5, false), std::nullopt);
  EXPECT_EQ(workbook_serial_date(45000 + (86'400'000 - 0.4) / 86'400'000, false), date_of("2023-03-16"));
  EXPECT_EQ(workbook_serial_date(45000 + (86'400'000 - 0.6) / 86'400'000, false), date_of("2023-03-15"));
  EXPECT_EQ(workbook_serial_date(0, true), date_of("1904-01-01"));
  EXPECT_EQ(workbook_serial_date(43538, true), date_of("2023-03-15"));
  EXPECT_EQ(workbook_serial_date(1e12, false), std::nullopt);  // 9999-12-31 is beyond the calendar
  EXPECT_EQ(workbook_serial_date(401768, false), date_of("2999-12-31"));
}

TEST(ImportCellText, EachCellKind) {
  const std::pair<double, const char*> numbers[] = {
      {1234.5, "1234,5"}, {100, "100"}, {0.1234567, "0,123457"}, {-2.5, "-2,5"},
      {0, "0"},           {0.0000001, "0"}, {1234567.891, "1234567,891"}, {1e15, "1000000000000000"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(cell_text(ImportCell::of_number(value)), text) << value;
  EXPECT_EQ(cell_text(ImportCell::of_date(date_of("2024-03-05"))), "05.03.2024");
  EXPECT_EQ(cell_text(ImportCell::of_text("  Tarih \u00A0")), "Tarih");
  EXPECT_EQ(cell_text(ImportCell::empty()), "");
}

}  // namespace
}  // namespace ov
