// Import files that claim more than they hold, or hold more than a grid may:
// each is read correctly or refused with a clear error, without the reader
// allocating or working for what the file merely claims.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "services/import/read.h"
#include "support_storage/fixture_book.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov {
namespace {

using testing::StreamedPart;
using testing::XlsBuilder;
using testing::XlsOptions;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string head() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

// The parts of a workbook whose sheets (name, worksheet part) and shared
// strings the caller gives; the worksheets themselves are added by the caller.
std::vector<StreamedPart> workbook_parts(const std::vector<std::pair<std::string, std::string>>& sheets,
                                         const std::string& shared_strings) {
  std::string list, rels;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    list += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/worksheet\" Target=\"" + sheets[i].second + "\"/>";
  }
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  return {
      {"_rels/.rels", head() + "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", head() + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" + list +
                              "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", head() + "<Relationships xmlns=\"" + rels_ns + "\">" + rels +
                                         "<Relationship Id=\"rId2\" Type=\"" + kRel +
                                         "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", head() + "<sst xmlns=\"" + kMain + "\">" + shared_strings + "</sst>"},
  };
}

std::string sheet_xml(const std::string& rows) {
  return head() + "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class ImportLimits : public ::testing::Test {
 protected:
  std::filesystem::path path(std::string_view name) const { return dir_.path() / name; }
  std::filesystem::path file(std::string_view name, std::string_view bytes) {
    return testing::write_bytes(path(name), bytes);
  }
  template <class R>
  static std::string code_of(const R& r) {
    return r ? "ok" : r.error().code;
  }

  testing::TempDir dir_;
};

TEST_F(ImportLimits, SharedStringsAreReferredToNotCopied) {
  const std::string long_text(1000, 'x');
  std::string rows;
  for (int r = 1; r <= 2000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
  auto parts = workbook_parts({{"Veri", "worksheets/sheet1.xml"}}, "<si><t>" + long_text + "</t></si>");
  parts.push_back({"xl/worksheets/sheet1.xml", sheet_xml(rows)});
  const auto xlsx = testing::write_streamed_zip(path("paylasilan.xlsx"), parts);
  auto sheet = read_import_sheet(xlsx, std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  ASSERT_EQ(sheet->rows.size(), 2000u);
  for (const auto& row : sheet->rows) {
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].text(), long_text);
    EXPECT_EQ(row[0].text().data(), sheet->rows[0][0].text().data());  // one copy for all
  }
}

// Each file holds far less than its grid would: refused at once, never laid out.
TEST_F(ImportLimits, GridsPastTheBudgetAreTooLarge) {
  // One 100 KB shared string shown by 50,000 cells: 5 GB of text for any reader of the cells.
  std::string rows;
  for (int r = 1; r <= 50'000; ++r) rows += "<row><c t=\"s\"><v>0</v></c></row>";
  auto shared = workbook_parts({{"Veri", "worksheets/sheet1.xml"}}, "<si><t>" + std::string(100'000, 'a') + "</t></si>");
  shared.push_back({"xl/worksheets/sheet1.xml", sheet_xml(rows)});
  const auto shared_text = testing::write_streamed_zip(path("paylasilan.xlsx"), shared);

  // One shared string of 210 MB: more text than a workbook may hold.
  auto big = workbook_parts({{"Veri", "worksheets/sheet1.xml"}}, "");
  big[3] = StreamedPart("xl/sharedStrings.xml", head() + "<sst xmlns=\"" + kMain + "\"><si><t>", 'a', 210'000'000,
                        "</t></si></sst>");
  big.emplace_back("xl/worksheets/sheet1.xml", sheet_xml("<row><c><v>1</v></c></row>"));
  const auto big_text = testing::write_streamed_zip(path("buyuk.xlsx"), big);

  // Thirteen million empty fields: 16 bytes of grid each.
  const auto fields = file("alanlar.csv", std::string(13'000'000, ';'));

  for (const auto& p : {shared_text, big_text, fields}) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_EQ(code_of(read_import_sheet(p, std::nullopt)), "import_too_large");
    EXPECT_EQ(code_of(read_import_file(p, std::nullopt)), "import_too_large");
  }
  // Delimited text is parsed whole to be described, under the same limits.
  EXPECT_EQ(code_of(inspect_import_file(fields)), "import_too_large");
  auto described = inspect_import_file(shared_text);  // counting rows keeps no text
  ASSERT_TRUE(described.has_value()) << described.error().code;
  EXPECT_EQ(described->sheets, (std::vector<ImportSheetInfo>{{"Veri", 50'000}}));
}

TEST_F(ImportLimits, ManyFieldsWithinTheBudgetAreRead) {
  // 250,000 records of 34 fields: 8.5 million cells, more than any cell count
  // cap of 2^23 would let through, yet well inside the memory budget.
  std::string line;
  for (int f = 0; f < 34; ++f) line += (f ? ";" : "") + std::to_string(f % 10);
  line += "\n";
  const auto csv = file("genis.csv", repeated(line, kImportMaxRows));
  auto sheet = read_import_sheet(csv, std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  ASSERT_EQ(sheet->rows.size(), kImportMaxRows);
  EXPECT_EQ(sheet->rows.back().size(), 34u);
  EXPECT_EQ(sheet->rows.back()[33].text(), "3");
}

TEST_F(ImportLimits, EachSourcePartIsReadOnce) {
  // Forty sheets share one part that inflates to 14 MB: read forty times it
  // would pass the archive's 512 MiB.
  std::vector<std::pair<std::string, std::string>> sheets;
  for (int i = 1; i <= 40; ++i) sheets.emplace_back("Sayfa" + std::to_string(i), "worksheets/ortak.xml");
  auto parts = workbook_parts(sheets, "");
  parts.push_back({"xl/worksheets/ortak.xml",
                   head() + "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"2\"><c><v>1</v></c></row>" +
                       "<row r=\"4\"><c><v>2</v></c></row>",
                   ' ', 14'000'000, "</sheetData></worksheet>"});
  const auto xlsx = testing::write_streamed_zip(path("kirk.xlsx"), parts);
  auto info = inspect_import_file(xlsx);
  ASSERT_TRUE(info.has_value()) << info.error().code;
  ASSERT_EQ(info->sheets.size(), 40u);
  for (const auto& s : info->sheets) EXPECT_EQ(s.rows, 3u);
  auto both = read_import_file(xlsx, std::string("Sayfa40"));
  ASSERT_TRUE(both.has_value()) << both.error().code;
  EXPECT_EQ(both->info.sheets, info->sheets);
  EXPECT_EQ(both->sheet.rows.size(), 4u);
  EXPECT_EQ(both->sheet.rows[3][0], ImportCell::of_number(2));
}

TEST_F(ImportLimits, ArchivesAreLimitedByWhatTheyInflateTo) {
  // 600 MB of white space in a sheet, recorded as what it is or as a kilobyte.
  const std::string sheet_head = head() + "<worksheet xmlns=\"" + kMain + "\"><sheetData><row><c><v>1</v></c></row>";
  const std::string sheet_tail = "</sheetData></worksheet>";
  for (const std::optional<std::uint32_t> recorded : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(1000)}) {
    SCOPED_TRACE(recorded ? "recorded small" : "recorded as it is");
    auto parts = workbook_parts({{"Veri", "worksheets/sheet1.xml"}}, "");
    parts.push_back({"xl/worksheets/sheet1.xml", sheet_head, ' ', 600'000'000, sheet_tail, recorded});
    const auto xlsx = testing::write_streamed_zip(path("bomba.xlsx"), parts);
    const auto xls = path("bomba.xls");
    std::filesystem::copy_file(xlsx, xls, std::filesystem::copy_options::overwrite_existing);
    // Zip content meets the guard under either name.
    for (const auto& p : {xlsx, xls}) {
      SCOPED_TRACE(p.filename().string());
      EXPECT_EQ(code_of(read_import_sheet(p, std::nullopt)), "import_too_large");
      EXPECT_EQ(code_of(inspect_import_file(p)), "import_too_large");
    }
  }
}

TEST_F(ImportLimits, XlsClaimsAreNotTrusted) {
  const std::string plain = XlsBuilder::workbook();
  auto expected = read_import_sheet(file("duz.xls", plain), std::nullopt);
  ASSERT_TRUE(expected.has_value()) << expected.error().code;

  // A dimension record claiming 3.7 billion rows and every column, and a
  // shared string table claiming four billion strings, over three of each.
  XlsOptions claims;
  claims.dimension_rows = 3'700'000'000u;
  claims.dimension_cols = 0xFFFF;
  claims.sst_claim = 0xFFFFFFFF;
  auto claimed = read_import_sheet(file("iddia.xls", XlsBuilder::workbook(claims)), std::nullopt);
  ASSERT_TRUE(claimed.has_value()) << claimed.error().code;
  EXPECT_EQ(claimed->rows, expected->rows);

  // A date cell of two billion days lies past the calendar, and a number
  // that is not finite is no number: empty cells, at once.
  XlsOptions far;
  std::string date = XlsBuilder::cell(3, 0, 16);
  XlsBuilder::put(date, 2e9);
  std::string nan = XlsBuilder::cell(3, 1, 15);
  XlsBuilder::put(nan, std::numeric_limits<double>::quiet_NaN());
  far.extra_records = XlsBuilder::record(0x0203, date) + XlsBuilder::record(0x0203, nan);
  auto sheet = read_import_sheet(file("uzak.xls", XlsBuilder::workbook(far)), std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  ASSERT_EQ(sheet->rows.size(), 4u);
  EXPECT_EQ(sheet->rows[3][0], ImportCell::empty());
  EXPECT_EQ(sheet->rows[3][1], ImportCell::empty());

  // A sector chain that loops back on itself ends instead of running on.
  std::string looped = plain;
  const std::size_t fat = 512;  // the one FAT sector; the stream starts at sector 2
  for (std::size_t i = 0; i < 4; ++i) looped[fat + 4 * 2 + i] = static_cast<char>(i == 0 ? 2 : 0);
  const std::string code = code_of(read_import_sheet(file("dongu.xls", looped), std::nullopt));
  EXPECT_TRUE(code == "ok" || code == "import_unreadable") << code;
}

TEST_F(ImportLimits, Utf16TextIsRefused) {
  std::u16string text = u"Tarih;Tutar\n13.05.2024;10\n";
  std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  for (char16_t c : text) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  for (const auto& [name, bytes] : {std::pair{"unicode.txt", le}, std::pair{"unicode-be.csv", be}}) {
    SCOPED_TRACE(name);
    const auto p = file(name, bytes);
    EXPECT_EQ(code_of(inspect_import_file(p)), "import_unreadable");
    EXPECT_EQ(code_of(read_import_sheet(p, std::nullopt)), "import_unreadable");
    EXPECT_EQ(read_delimited_rows(bytes).error(), AppError::validation("import_unreadable"));
  }
  // A file that merely starts with those letters in a single-byte text is no UTF-16.
  EXPECT_TRUE(read_delimited_rows("\xFEzel;1\n").has_value());
}

}  // namespace
}  // namespace ov
