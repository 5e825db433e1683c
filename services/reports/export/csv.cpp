// Writes a report document as one CSV byte buffer.
#include "services/reports/export/csv.h"

#include "core/amount_text.h"
#include "services/reports/export/export_text.h"

namespace ov::export_detail {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file grows in place: a copy of it at the end would double the
// largest thing an export holds.
void put(FileBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Every text lands guarded: titles, labels and the subject carry names the
// user typed (an account called =HYPERLINK(...) included), and no fixed text
// of a report starts with a guarded character.
std::string csv_text(std::string_view text) { return csv_quote(formula_guard(text)); }

void write_row(FileBytes& out, const ReportRow& row, MinorDigits minor_digits) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) put(out, ";");
    put(out, csv_cell_text(row[i], minor_digits));
  }
  put(out, kLineEnd);
}

}  // namespace

std::string csv_quote(std::string_view text) {
  if (text.find_first_of("\";\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string formula_guard(std::string_view text) {
  if (text.empty()) return {};
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return "'" + std::string(text);
    default:
      return std::string(text);
  }
}

std::string csv_cell_text(const ReportCell& cell, MinorDigits minor_digits) {
  switch (cell.kind) {
    case CellKind::Empty:
      return {};
    case CellKind::Text:
    case CellKind::Number:
      return csv_text(cell.text);
    case CellKind::Money: {
      std::string text = format_amount(cell.value, minor_digits);
      std::erase(text, '.');
      return csv_quote(text);
    }
    case CellKind::Date:
      return report_date_text(cell.date);
    case CellKind::Percent:
      return percent_text(cell.value);
  }
  return {};
}

Status write_csv_table(FileBytes& out, const ReportTable& table, MinorDigits minor_digits) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) put(out, ";");
    put(out, csv_text(table.columns[i].label));
  }
  put(out, kLineEnd);
  OV_TRY(table.for_each_row([&](const ReportRow& row) -> Status {
    write_row(out, row, minor_digits);
    return {};
  }));
  if (table.total) write_row(out, *table.total, minor_digits);
  return {};
}

Result<FileBytes> render_csv(const ReportView& document, MinorDigits minor_digits) {
  FileBytes out;
  put(out, kByteOrderMark);
  // The record list is meant to be read back by other programs: the bare table.
  if (document.kind == "records" && document.tables.size() == 1) {
    OV_TRY(write_csv_table(out, document.tables.front(), minor_digits));
    return out;
  }
  put(out, csv_text(document.title));
  put(out, kLineEnd);
  for (const InfoPair& pair : report_info_pairs(document)) {
    put(out, csv_text(pair.label));
    put(out, ";");
    put(out, csv_text(pair.value));
    put(out, kLineEnd);
  }
  for (const ReportStat& stat : document.stats) {
    put(out, csv_text(stat.label));
    put(out, ";");
    put(out, csv_cell_text(stat.value, minor_digits));
    put(out, kLineEnd);
  }
  for (const ReportTable& table : document.tables) {
    put(out, kLineEnd);
    if (table.title) {
      put(out, csv_text(*table.title));
      put(out, kLineEnd);
    }
    OV_TRY(write_csv_table(out, table, minor_digits));
  }
  return out;
}

}  // namespace ov::export_detail
