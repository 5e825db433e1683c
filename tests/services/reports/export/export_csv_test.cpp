// The proposed file name, the CSV field rules and the exact bytes of a CSV
// report file, and the currency checks every format starts with.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "services/reports/export/csv.h"
#include "services/reports/export/export_text.h"

namespace ov {
namespace {

using export_detail::csv_cell_text;
using export_detail::csv_quote;
using export_detail::formula_guard;
using export_detail::percent_text;
using testing::as_text;
using testing::column;
using testing::date_cell;
using testing::export_view;
using testing::text_cell;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

TEST(ExportFileName, DropsForbiddenCharactersTrimsAndAppendsDateAndExtension) {
  struct Case {
    std::string title;
    ExportFormat format;
    std::string expected;
  };
  const Case cases[] = {
      {"Gelir-gider özeti", ExportFormat::Pdf, "Gelir-gider özeti 2025-03-05.pdf"},
      {"Kasa: 2024/1", ExportFormat::Csv, "Kasa 20241 2025-03-05.csv"},
      {R"(a\b/c:d*e?f"g<h>i|j)", ExportFormat::Xlsx, "abcdefghij 2025-03-05.xlsx"},
      {R"( \/:*?"<>| )", ExportFormat::Csv, " 2025-03-05.csv"},
      {"", ExportFormat::Pdf, " 2025-03-05.pdf"},
      // Unicode white space goes at both ends, inner blanks stay.
      {"\u00A0\u2003 Cari  hesap \t\r\n", ExportFormat::Xlsx, "Cari  hesap 2025-03-05.xlsx"},
      // Control characters are not among the dropped ones.
      {"a\x01" "b", ExportFormat::Csv, "a\x01" "b 2025-03-05.csv"},
      {"Kasa :", ExportFormat::Csv, "Kasa 2025-03-05.csv"},
  };
  for (const Case& c : cases) {
    ReportView view = export_view("summary", c.title);
    EXPECT_EQ(export_file_name(view, c.format), c.expected) << c.title;
  }
}

TEST(CsvFields, QuoteGuardAndCellTexts) {
  EXPECT_EQ(csv_quote(""), "");
  EXPECT_EQ(csv_quote("düz metin"), "düz metin");
  EXPECT_EQ(csv_quote("a;b"), "\"a;b\"");
  EXPECT_EQ(csv_quote("\""), "\"\"\"\"");
  EXPECT_EQ(csv_quote("iki\r\nsatır"), "\"iki\r\nsatır\"");
  EXPECT_EQ(csv_quote("=1+1"), "=1+1");

  for (std::string_view lead : {"=", "+", "-", "@", "\t", "\r"}) {
    const std::string text = std::string(lead) + "x";
    EXPECT_EQ(formula_guard(text), "'" + text) << text;
  }
  EXPECT_EQ(formula_guard(""), "");
  EXPECT_EQ(formula_guard(" =x"), " =x");
  EXPECT_EQ(formula_guard("'x"), "'x");

  struct Case {
    ReportCell cell;
    MinorDigits digits;
    std::string expected;
  };
  const Case cases[] = {
      {ReportCell::empty(), 2, ""},
      {text_cell("=SUM(A1;A2)"), 2, "\"'=SUM(A1;A2)\""},
      {text_cell("bir\nsatır"), 2, "\"bir\nsatır\""},
      {text_cell("\""), 2, "\"\"\"\""},
      {text_cell("\r"), 2, "\"'\r\""},
      {ReportCell::number("-12,5"), 2, "'-12,5"},
      {ReportCell::number("12,5 kg"), 2, "12,5 kg"},
      {ReportCell::money(125050), 2, "1250,50"},
      {ReportCell::money(-5), 2, "-0,05"},
      {ReportCell::money(0), 2, "0,00"},
      {ReportCell::money(-123456789), 2, "-1234567,89"},
      {ReportCell::money(1250000), 0, "1250000"},
      {ReportCell::money(1234567), 3, "1234,567"},
      {date_cell("2025-03-05"), 2, "05.03.2025"},
      {ReportCell::percent(-5), 2, "%-0,5"},
      {ReportCell::percent(0), 2, "%0,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_cell_text(c.cell, c.digits), c.expected) << c.expected;
}

TEST(ExportTexts, PercentTextAndInfoPairs) {
  const std::pair<std::int64_t, std::string_view> percents[] = {
      {205, "%20,5"}, {-205, "%-20,5"}, {7, "%0,7"},   {-5, "%-0,5"},
      {1000, "%100,0"}, {0, "%0,0"},  {-10, "%-1,0"}, {1234567, "%123456,7"},
      {INT64_MIN, "%-922337203685477580,8"},
  };
  for (const auto& [tenths, text] : percents) EXPECT_EQ(percent_text(tenths), text) << tenths;

  ReportView view = export_view();
  using Pair = export_detail::InfoPair;
  EXPECT_EQ(export_detail::report_info_pairs(view),
            (std::vector<Pair>{{"Dönem", view.period}, {"Para birimi", "TRY"}, {"Hazırlanma tarihi", "05.03.2025"}}));
  view.subject = "Kasa";
  EXPECT_EQ(export_detail::report_info_pairs(view),
            (std::vector<Pair>{{"Dönem", view.period},
                               {"Seçim", "Kasa"},
                               {"Para birimi", "TRY"},
                               {"Hazırlanma tarihi", "05.03.2025"}}));
}

class CsvExport : public testing::ExportTest {};

TEST_F(CsvExport, WritesTheWholeLayoutByteForByte) {
  ReportView view = export_view();
  view.stats.push_back({"Gelir", ReportCell::money(125050), Tone::Income, "hint is not written"});
  view.stats.push_back({"Oran", ReportCell::percent(-5), std::nullopt, std::nullopt});
  view.stats.push_back({"=Etiket", ReportCell::number("-12,5"), std::nullopt, std::nullopt});
  ReportTable moves;
  moves.title = "Hareketler; mart";
  moves.columns = {column("Tarih", ColumnKind::Date), column("Açıklama"), column("Tutar", ColumnKind::Money),
                   column("Pay", ColumnKind::Percent)};
  moves.rows.push_back({date_cell("2025-03-05"), text_cell("=SUM(A1;A2)"), ReportCell::money(-123456789),
                        ReportCell::percent(205)});
  moves.rows.push_back({ReportCell::empty(), text_cell("a\"b"), ReportCell::money(0), ReportCell::percent(0)});
  moves.rows.push_back({date_cell("2025-03-06"), text_cell("iki\nsatır"), ReportCell::money(100000000)});
  moves.total = ReportRow{text_cell("Toplam"), ReportCell::empty(), ReportCell::money(-23456789), ReportCell::empty()};
  moves.row_count = 3;
  moves.note = "table notes are not written";
  ReportTable empty;
  empty.columns = {column("Ad")};
  ReportTable no_columns;
  view.tables = {moves, empty, no_columns};
  view.notes = {"document notes are not written"};
  view.charts.push_back({ChartKind::Bars, "Aylar", {"Ocak"}, {{"Gelir", Tone::Income, {1}}}});

  const auto bytes = render(view, ExportFormat::Csv);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().one_line();
  EXPECT_EQ(as_text(*bytes), std::string(kBom) +
                                 "Gelir-gider özeti\r\n"
                                 "Dönem;01.03.2025 – 31.03.2025\r\n"
                                 "Para birimi;TRY\r\n"
                                 "Hazırlanma tarihi;05.03.2025\r\n"
                                 "Gelir;1250,50\r\n"
                                 "Oran;%-0,5\r\n"
                                 "'=Etiket;'-12,5\r\n"
                                 "\r\n"
                                 "\"Hareketler; mart\"\r\n"
                                 "Tarih;Açıklama;Tutar;Pay\r\n"
                                 "05.03.2025;\"'=SUM(A1;A2)\";-1234567,89;%20,5\r\n"
                                 ";\"a\"\"b\";0,00;%0,0\r\n"
                                 "06.03.2025;\"iki\nsatır\";1000000,00\r\n"
                                 "Toplam;;-234567,89;\r\n"
                                 "\r\n"
                                 "Ad\r\n"
                                 "\r\n"
                                 "\r\n");
}

// Names the user typed reach titles, the subject line, labels and table
// titles; a spreadsheet must read each of them as text, wherever it stands.
TEST_F(CsvExport, EveryTextAUserControlsIsGuardedWhereverItStands) {
  const std::string hostile[] = {"=HYPERLINK(\"http://x\")", "@SUM(1+1)", "+90 555", "-Kasa", "\tSekme", "\rSatır"};
  const auto guarded = [](const std::string& text) { return csv_quote("'" + text); };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    ReportView view = export_view("debts", text);
    view.subject = text;
    view.stats.push_back({text, ReportCell::money(5), std::nullopt, std::nullopt});
    ReportTable table;
    table.title = text;
    table.columns = {column(text)};
    table.rows.push_back({text_cell("a")});
    view.tables = {table};
    EXPECT_EQ(as_text(*render(view, ExportFormat::Csv)), std::string(kBom) + guarded(text) + "\r\n" +
                                                             "Dönem;01.03.2025 – 31.03.2025\r\n" +
                                                             "Seçim;" + guarded(text) + "\r\n" +
                                                             "Para birimi;TRY\r\n" +
                                                             "Hazırlanma tarihi;05.03.2025\r\n" +
                                                             guarded(text) + ";0,05\r\n" +
                                                             "\r\n" + guarded(text) + "\r\n" +
                                                             guarded(text) + "\r\n" +
                                                             "a\r\n");
    // The bare record list has only its column labels to guard.
    view.kind = "records";
    EXPECT_EQ(as_text(*render(view, ExportFormat::Csv)), std::string(kBom) + guarded(text) + "\r\na\r\n");
  }
}

TEST_F(CsvExport, AReportWithoutTablesEndsWithItsLastInfoOrStatLine) {
  ReportView view = export_view("debts", "Borç; alacak");
  view.subject = "Ali \"Veli\"";
  EXPECT_EQ(as_text(*render(view, ExportFormat::Csv)), std::string(kBom) +
                                                          "\"Borç; alacak\"\r\n"
                                                          "Dönem;01.03.2025 – 31.03.2025\r\n"
                                                          "Seçim;\"Ali \"\"Veli\"\"\"\r\n"
                                                          "Para birimi;TRY\r\n"
                                                          "Hazırlanma tarihi;05.03.2025\r\n");
  view.stats.push_back({"Net", ReportCell::money(-5), std::nullopt, std::nullopt});
  const std::string text = as_text(*render(view, ExportFormat::Csv));
  EXPECT_TRUE(text.ends_with("Hazırlanma tarihi;05.03.2025\r\nNet;-0,05\r\n")) << text;
}

TEST_F(CsvExport, TheRecordListWithOneTableIsTheBareTable) {
  ReportTable table;
  table.columns = {column("Tarih", ColumnKind::Date), column("Tutar", ColumnKind::Money)};
  table.rows.push_back({date_cell("2025-03-05"), ReportCell::money(150)});
  table.note = "not written";
  ReportView view = export_view("records", "Kayıtlar");
  view.stats.push_back({"Adet", ReportCell::number("1"), std::nullopt, std::nullopt});
  view.tables = {table};
  EXPECT_EQ(as_text(*render(view, ExportFormat::Csv)), std::string(kBom) + "Tarih;Tutar\r\n05.03.2025;1,50\r\n");

  view.tables = {table, table};
  EXPECT_TRUE(as_text(*render(view, ExportFormat::Csv)).starts_with(std::string(kBom) + "Kayıtlar\r\nDönem;"));
  view.tables = {table};
  view.kind = "records ";
  EXPECT_TRUE(as_text(*render(view, ExportFormat::Csv)).starts_with(std::string(kBom) + "Kayıtlar\r\n"));
}

TEST_F(CsvExport, MoneyUsesTheMinorDigitsOfTheDocumentCurrency) {
  ReportView view = export_view("records");
  ReportTable table;
  table.columns = {column("Miktar", ColumnKind::Money)};
  table.rows.push_back({ReportCell::money(1234567)});
  view.tables = {table};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"TRY", "12345,67"}, {"XAU-GRAM", "1234,567"}, {"XAU-TAM", "1234567"}};
  for (const auto& [currency, text] : cases) {
    view.currency = currency;
    EXPECT_EQ(as_text(*render(view, ExportFormat::Csv)), std::string(kBom) + "Miktar\r\n" + std::string(text) + "\r\n");
  }
}

TEST_F(CsvExport, EveryFormatChecksTheCurrencyFirst) {
  struct Case {
    std::string currency;
    std::string code;
  };
  const Case cases[] = {{"try", "invalid_currency"}, {"", "invalid_currency"}, {"ZZZ", "unknown_currency"}};
  for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx, ExportFormat::Pdf}) {
    for (const Case& c : cases) {
      ReportView view = export_view();
      view.currency = c.currency;
      const auto bytes = render(view, format);
      ASSERT_FALSE(bytes.has_value()) << c.currency;
      EXPECT_EQ(bytes.error().code, c.code) << c.currency;
    }
  }
}

}  // namespace
}  // namespace ov
