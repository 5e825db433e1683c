// The XLSX report workbook read back from its bytes: the layout of "Rapor",
// true numbers, dates and percents with their styles, column widths, the
// record list's two sheets, and the row limit.
#include <gtest/gtest.h>

#include <cmath>

#include "export_fixture.h"
#include "xlsx_reader.h"

namespace ov {
namespace {

using testing::column;
using testing::date_cell;
using testing::export_view;
using testing::text_cell;
using testing::xlsx_sheet;
using testing::XlsxSheet;

class XlsxExport : public testing::ExportTest {
 protected:
  FileBytes workbook(const ReportView& view) {
    auto bytes = render(view, ExportFormat::Xlsx);
    if (!bytes) throw std::runtime_error(bytes.error().one_line());
    return *bytes;
  }

  static std::string text_at(const XlsxSheet& sheet, std::string_view ref) {
    const testing::XlsxCell* cell = sheet.at(ref);
    return cell == nullptr ? "<none>" : cell->value;
  }
  // The whole width in character units, without the writer's padding.
  static int whole_width(const XlsxSheet& sheet, int column_index) {
    const auto width = sheet.width_of(column_index);
    return width ? static_cast<int>(std::floor(*width)) : -1;
  }
};

ReportView full_report() {
  ReportView view = export_view();
  view.subject = "Kasa";
  view.stats.push_back({"Gelir", ReportCell::money(125050), Tone::Income, "Dönem içi"});
  view.stats.push_back({"Adet", ReportCell::number("3 kayıt"), std::nullopt, std::nullopt});
  view.stats.push_back({"Ad", text_cell("Ali"), std::nullopt, std::nullopt});
  ReportTable table;
  table.title = "Hareketler";
  table.columns = {column("Tarih", ColumnKind::Date), column("Açıklama"), column("Tutar", ColumnKind::Money),
                   column("Pay", ColumnKind::Percent), column("Miktar", ColumnKind::Number)};
  table.rows.push_back({date_cell("2025-03-05"), text_cell(std::string(100, 'x')), ReportCell::money(125050),
                        ReportCell::percent(205), ReportCell::number("12,5 kg")});
  table.rows.push_back({ReportCell::empty(), text_cell("=A1"), ReportCell::money(1'000'000'000'000'000),
                        ReportCell::percent(-5), ReportCell::empty()});
  table.rows.push_back({ReportCell::empty(), ReportCell::empty(), ReportCell::money(-999'999'999'999'999)});
  table.total = ReportRow{date_cell("2025-03-31"), text_cell("Toplam"), ReportCell::money(-5)};
  table.row_count = 3;
  table.note = "Tablo notu";
  view.tables = {table};
  view.notes = {"Belge notu"};
  view.charts.push_back({ChartKind::Bars, "Aylar", {"Ocak"}, {{"Gelir", Tone::Income, {1}}}});
  return view;
}

TEST_F(XlsxExport, ReportSheetLayoutValuesAndStyles) {
  const FileBytes bytes = workbook(full_report());
  const std::string book = testing::zip_part(bytes, "xl/workbook.xml");
  EXPECT_NE(book.find("name=\"Rapor\""), std::string::npos);
  EXPECT_EQ(book.find("name=\"Bilgi\""), std::string::npos);
  const XlsxSheet sheet = xlsx_sheet(bytes, 1);

  // Title, info pairs, a blank row, the summary block, a blank row.
  EXPECT_EQ(text_at(sheet, "A1"), "Gelir-gider özeti");
  EXPECT_TRUE(sheet.at("A1")->style.bold);
  EXPECT_EQ(sheet.at("A1")->style.font_size, "14");
  const std::pair<std::string_view, std::string_view> info[] = {
      {"Dönem", "01.03.2025 – 31.03.2025"}, {"Seçim", "Kasa"}, {"Para birimi", "TRY"},
      {"Hazırlanma tarihi", "05.03.2025"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(text_at(sheet, testing::cell_ref(1 + i, 0)), info[i].first);
    EXPECT_TRUE(sheet.at(testing::cell_ref(1 + i, 0))->style.bold);
    EXPECT_EQ(text_at(sheet, testing::cell_ref(1 + i, 1)), info[i].second);
    EXPECT_FALSE(sheet.at(testing::cell_ref(1 + i, 1))->style.bold);
  }
  EXPECT_EQ(sheet.at("A6"), nullptr);
  EXPECT_EQ(text_at(sheet, "A7"), "Özet");
  EXPECT_TRUE(sheet.at("A7")->style.bold);
  EXPECT_EQ(text_at(sheet, "A8"), "Gelir");
  EXPECT_FALSE(sheet.at("A8")->style.bold);
  EXPECT_EQ(sheet.at("B8")->type, "n");
  EXPECT_DOUBLE_EQ(std::stod(text_at(sheet, "B8")), 1250.5);
  EXPECT_TRUE(sheet.at("B8")->style.bold);
  EXPECT_EQ(sheet.at("B8")->style.number_format, "#,##0.00");
  EXPECT_EQ(text_at(sheet, "C8"), "Dönem içi");
  EXPECT_EQ(text_at(sheet, "B9"), "3 kayıt");
  EXPECT_EQ(sheet.at("B9")->type, "s");
  EXPECT_TRUE(sheet.at("B9")->style.bold);
  EXPECT_EQ(sheet.at("B9")->style.horizontal, "right");
  EXPECT_TRUE(sheet.at("B10")->style.bold);
  EXPECT_EQ(sheet.at("A11"), nullptr);

  // The table: title, header, body, totals, note, blank row, document note.
  EXPECT_EQ(text_at(sheet, "A12"), "Hareketler");
  EXPECT_TRUE(sheet.at("A12")->style.bold);
  const std::string_view header_align[] = {"", "", "right", "right", "right"};
  for (int i = 0; i < 5; ++i) {
    const testing::XlsxCell* label = sheet.at(testing::cell_ref(12, i));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->style.bold);
    EXPECT_TRUE(label->style.wrap);
    EXPECT_EQ(label->style.horizontal, header_align[i]) << i;
  }
  EXPECT_EQ(text_at(sheet, "A13"), "Tarih");
  // 2025-03-05 is day 45721 of the sheet's calendar.
  EXPECT_EQ(text_at(sheet, "A14"), "45721");
  EXPECT_EQ(sheet.at("A14")->style.number_format, "dd.mm.yyyy");
  EXPECT_EQ(sheet.at("B14")->type, "s");
  EXPECT_FALSE(sheet.at("B14")->style.bold);
  EXPECT_DOUBLE_EQ(std::stod(text_at(sheet, "C14")), 1250.5);
  EXPECT_FALSE(sheet.at("C14")->style.bold);
  EXPECT_EQ(sheet.at("C14")->style.number_format, "#,##0.00");
  EXPECT_DOUBLE_EQ(std::stod(text_at(sheet, "D14")), 0.205);
  EXPECT_EQ(sheet.at("D14")->style.number_format, "0.0%");
  EXPECT_EQ(text_at(sheet, "E14"), "12,5 kg");
  EXPECT_EQ(sheet.at("E14")->style.horizontal, "right");
  // Text cells are never guarded in a workbook, and money from 10^15 on is text.
  EXPECT_EQ(text_at(sheet, "B15"), "=A1");
  EXPECT_EQ(sheet.at("C15")->type, "s");
  EXPECT_EQ(text_at(sheet, "C15"), "10.000.000.000.000,00");
  EXPECT_EQ(sheet.at("C15")->style.horizontal, "right");
  EXPECT_DOUBLE_EQ(std::stod(text_at(sheet, "D15")), -0.005);
  EXPECT_EQ(sheet.at("C16")->type, "n");
  EXPECT_DOUBLE_EQ(std::stod(text_at(sheet, "C16")), -9999999999999.99);
  EXPECT_EQ(sheet.at("A16"), nullptr);
  // Totals: bold money, a plain date, bold text.
  EXPECT_EQ(sheet.at("A17")->style.number_format, "dd.mm.yyyy");
  EXPECT_FALSE(sheet.at("A17")->style.bold);
  EXPECT_TRUE(sheet.at("B17")->style.bold);
  EXPECT_TRUE(sheet.at("C17")->style.bold);
  EXPECT_EQ(sheet.at("C17")->style.number_format, "#,##0.00");
  EXPECT_EQ(text_at(sheet, "A18"), "Tablo notu");
  EXPECT_TRUE(sheet.at("A18")->style.italic);
  EXPECT_TRUE(sheet.at("A18")->style.wrap);
  EXPECT_EQ(sheet.at("A19"), nullptr);
  EXPECT_EQ(text_at(sheet, "A20"), "Belge notu");
  EXPECT_TRUE(sheet.at("A20")->style.italic);
  EXPECT_EQ(sheet.cells.size(), 37u);
  EXPECT_EQ(sheet.xml.find("<pane"), std::string::npos);

  // Widths: A from the longest info label, B capped at 62, C from the
  // longest money text, D (percent only) the starting 8.
  EXPECT_EQ(whole_width(sheet, 0), 19);  // "Hazırlanma tarihi" is 17 characters
  EXPECT_EQ(whole_width(sheet, 1), 62);
  EXPECT_EQ(whole_width(sheet, 2), 23);  // "10.000.000.000.000,00" is 21
  EXPECT_EQ(whole_width(sheet, 3), 8);
  EXPECT_EQ(whole_width(sheet, 4), 9);   // "12,5 kg" is 7
  EXPECT_EQ(sheet.columns.size(), 5u);
}

TEST_F(XlsxExport, ColumnWidthsFollowTheWrittenValuesOnly) {
  ReportView view = export_view("records");
  ReportTable table;
  table.columns = {column("Çok uzun bir tarih sütunu başlığı", ColumnKind::Date),
                   column("Pay", ColumnKind::Percent), column("Kısa")};
  table.rows.push_back({date_cell("2025-03-05"), ReportCell::percent(205), text_cell("ab")});
  view.tables = {table};
  XlsxSheet sheet = xlsx_sheet(workbook(view), 1);
  EXPECT_EQ(whole_width(sheet, 0), 12);
  EXPECT_EQ(whole_width(sheet, 1), 8);
  EXPECT_EQ(whole_width(sheet, 2), 8);

  // Nothing tracked to the right of a percent-only column: it has no width entry.
  view.tables[0].rows[0].pop_back();
  sheet = xlsx_sheet(workbook(view), 1);
  EXPECT_EQ(whole_width(sheet, 0), 12);
  EXPECT_EQ(sheet.width_of(1), std::nullopt);
}

TEST_F(XlsxExport, MoneyFormatFollowsTheCurrencyDigits) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"TRY", "#,##0.00"}, {"XAU-GRAM", "#,##0.000"}, {"XAU-TAM", "#,##0"}};
  for (const auto& [currency, format] : cases) {
    ReportView view = export_view("records");
    view.currency = currency;
    ReportTable table;
    table.columns = {column("Tutar", ColumnKind::Money)};
    table.rows.push_back({ReportCell::money(1234567)});
    view.tables = {table};
    const XlsxSheet sheet = xlsx_sheet(workbook(view), 1);
    EXPECT_EQ(sheet.at("A2")->style.number_format, format) << currency;
  }
}

TEST_F(XlsxExport, AReportWithoutStatsStartsItsTableAfterTheInfoRows) {
  ReportView view = export_view();
  ReportTable table;
  table.columns = {column("Ad")};
  view.tables = {table};
  const XlsxSheet sheet = xlsx_sheet(workbook(view), 1);
  EXPECT_EQ(text_at(sheet, "A4"), "Hazırlanma tarihi");
  EXPECT_EQ(sheet.at("A5"), nullptr);
  EXPECT_EQ(text_at(sheet, "A6"), "Ad");
  EXPECT_EQ(sheet.xml.find("Özet"), std::string::npos);
}

TEST_F(XlsxExport, TheRecordListHasABareFrozenTableAndAnInfoSheet) {
  ReportView view = export_view("records", "Kayıtlar");
  view.stats.push_back({"Toplam", ReportCell::money(-125050), std::nullopt, std::nullopt});
  view.stats.push_back({"İlk", date_cell("2025-03-01"), std::nullopt, std::nullopt});
  view.stats.push_back({"Not", text_cell("=x;y"), std::nullopt, std::nullopt});
  ReportTable table;
  table.title = "not written in this mode";
  table.columns = {column("Tarih", ColumnKind::Date), column("Tutar", ColumnKind::Money)};
  table.rows.push_back({date_cell("2025-03-05"), ReportCell::money(150)});
  table.note = "Tablo notu";
  view.tables = {table};
  view.notes = {"Belge notu"};
  const FileBytes bytes = workbook(view);
  const std::string book = testing::zip_part(bytes, "xl/workbook.xml");
  EXPECT_LT(book.find("name=\"Rapor\""), book.find("name=\"Bilgi\""));

  const XlsxSheet report = xlsx_sheet(bytes, 1);
  EXPECT_EQ(text_at(report, "A1"), "Tarih");
  EXPECT_EQ(text_at(report, "A2"), "45721");
  EXPECT_DOUBLE_EQ(std::stod(text_at(report, "B2")), 1.5);
  EXPECT_EQ(report.cells.size(), 4u);
  EXPECT_NE(report.xml.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos);
  EXPECT_NE(report.xml.find("state=\"frozen\""), std::string::npos);

  const XlsxSheet info = xlsx_sheet(bytes, 2);
  EXPECT_EQ(text_at(info, "A1"), "Kayıtlar");
  EXPECT_EQ(info.at("A1")->style.font_size, "14");
  EXPECT_EQ(text_at(info, "A2"), "Dönem");
  EXPECT_EQ(text_at(info, "A4"), "Hazırlanma tarihi");
  EXPECT_EQ(text_at(info, "B4"), "05.03.2025");
  EXPECT_EQ(text_at(info, "A5"), "Toplam");
  EXPECT_EQ(text_at(info, "B5"), "-1250,50");
  EXPECT_EQ(info.at("B5")->type, "s");
  EXPECT_EQ(text_at(info, "B6"), "01.03.2025");
  EXPECT_EQ(text_at(info, "B7"), "\"'=x;y\"");
  EXPECT_EQ(info.at("B8"), nullptr);
  EXPECT_EQ(text_at(info, "B9"), "Tablo notu");
  EXPECT_TRUE(info.at("B9")->style.italic);
  EXPECT_EQ(text_at(info, "B10"), "Belge notu");
  EXPECT_EQ(info.cells.size(), 15u);
  EXPECT_EQ(static_cast<int>(*info.width_of(0)), 24);
  EXPECT_EQ(static_cast<int>(*info.width_of(1)), 90);
  EXPECT_EQ(info.xml.find("<pane"), std::string::npos);
}

TEST_F(XlsxExport, RowLimitEndsTheExportWhenTheCounterPassesTheLastFreeRow) {
  ReportView view = export_view("records");
  ReportTable table;
  table.columns = {column("Ad")};
  table.rows.assign(1'048'568, ReportRow{});  // empty rows keep the document small
  table.row_count = table.rows.size();
  view.tables = {table};
  EXPECT_TRUE(render(view, ExportFormat::Xlsx).has_value());

  view.tables[0].rows.emplace_back();
  const auto too_large = render(view, ExportFormat::Xlsx);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error(), AppError::business_rule("export_too_large"));
  EXPECT_TRUE(too_large.error().params.empty());

  // A totals row counts like a body row.
  view.tables[0].rows.pop_back();
  view.tables[0].total = ReportRow{};
  EXPECT_EQ(render(view, ExportFormat::Xlsx).error().code, "export_too_large");
}

TEST_F(XlsxExport, RefusedWritesBecomeExportFailed) {
  ReportView view = export_view("records");
  ReportTable table;
  // The sheet format has 16,384 columns.
  table.columns.assign(16'385, column("x"));
  view.tables = {table};
  auto result = render(view, ExportFormat::Xlsx);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), AppError::business_rule("export_failed"));
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(XlsxExport, ATextLongerThanACellHoldsIsWrittenCutAndTheRestAsUsual) {
  // A cell holds 32,767 UTF-16 code units; a cut text ends in "…" and never
  // splits a character, neither its UTF-8 bytes nor its surrogate pair.
  const std::string a40000(40'000, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"exactly what a cell holds", std::string(32'767, 'a'), std::string(32'767, 'a')},
      {"one more", std::string(32'768, 'a'), std::string(32'766, 'a') + "…"},
      {"40,000 characters", a40000, std::string(32'766, 'a') + "…"},
      // Two bytes each, but one code unit: 32,767 of them fit as they are.
      {"two-byte letters that fit", repeated("ş", 32'767), repeated("ş", 32'767)},
      // The emoji would be the 32,766th and 32,767th unit, leaving no room for "…".
      {"a pair across the cut", repeated("ş", 32'765) + "😀" + std::string(7'234, 'a'), repeated("ş", 32'765) + "…"},
      {"pairs only", repeated("😀", 20'000), repeated("😀", 16'383) + "…"},
  };
  ReportView view = export_view();
  ReportTable table;
  table.columns = {column("Açıklama"), column("Miktar", ColumnKind::Number)};
  for (const Case& c : cases) table.rows.push_back({text_cell(c.text), ReportCell::number(c.text)});
  table.total = ReportRow{text_cell("Toplam"), ReportCell::number("1")};
  table.row_count = table.rows.size();
  table.note = a40000;
  view.tables = {table};
  view.stats.push_back({"Uzun", text_cell(a40000), std::nullopt, a40000});
  view.notes = {a40000};
  const XlsxSheet sheet = xlsx_sheet(workbook(view), 1);
  const std::string cut40000 = std::string(32'766, 'a') + "…";
  // The title, three info rows, a blank one and "Özet" come before the stat;
  // a blank row and the header before the body rows.
  EXPECT_EQ(text_at(sheet, "B7"), cut40000);
  EXPECT_EQ(text_at(sheet, "C7"), cut40000);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(text_at(sheet, testing::cell_ref(9 + static_cast<int>(i), 0)), cases[i].written) << cases[i].name;
    EXPECT_EQ(text_at(sheet, testing::cell_ref(9 + static_cast<int>(i), 1)), cases[i].written) << cases[i].name;
  }
  const int after = 9 + static_cast<int>(std::size(cases));
  EXPECT_EQ(text_at(sheet, testing::cell_ref(after, 0)), "Toplam");
  EXPECT_EQ(text_at(sheet, testing::cell_ref(after + 1, 0)), cut40000);
  EXPECT_EQ(text_at(sheet, testing::cell_ref(after + 3, 0)), cut40000);

  // The record list's description sheet too.
  view.kind = "records";
  const XlsxSheet info = xlsx_sheet(workbook(view), 2);
  EXPECT_EQ(text_at(info, "A5"), "Uzun");
  EXPECT_EQ(text_at(info, "B5"), cut40000);
  EXPECT_EQ(text_at(info, "B7"), cut40000);
  EXPECT_EQ(text_at(info, "B8"), cut40000);
}

}  // namespace
}  // namespace ov
