// Words of the report document's enumerations, and the makers and date and
// period wording that every report builder opens its document with.
#include "services/reports/document.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace ov {

Status ReportTable::for_each_row(const ReportRowSink& sink) const {
  if (streamed) return streamed.read(sink);
  for (const ReportRow& row : rows) OV_TRY(sink(row));
  return {};
}

std::string_view tone_word(Tone tone) {
  switch (tone) {
    case Tone::Income: return "income";
    case Tone::Expense: return "expense";
    case Tone::Neutral: return "neutral";
  }
  return "neutral";
}

std::string_view cell_kind_word(CellKind kind) {
  switch (kind) {
    case CellKind::Empty: return "empty";
    case CellKind::Text: return "text";
    case CellKind::Money: return "money";
    case CellKind::Date: return "date";
    case CellKind::Number: return "number";
    case CellKind::Percent: return "percent";
  }
  return "empty";
}

std::string_view column_kind_word(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text: return "text";
    case ColumnKind::Money: return "money";
    case ColumnKind::Date: return "date";
    case ColumnKind::Number: return "number";
    case ColumnKind::Percent: return "percent";
  }
  return "text";
}

std::string_view chart_kind_word(ChartKind kind) {
  switch (kind) {
    case ChartKind::Bars: return "bars";
    case ChartKind::Share: return "share";
    case ChartKind::Line: return "line";
    case ChartKind::Progress: return "progress";
  }
  return "bars";
}

std::string_view export_format_word(ExportFormat format) {
  switch (format) {
    case ExportFormat::Xlsx: return "xlsx";
    case ExportFormat::Csv: return "csv";
    case ExportFormat::Pdf: return "pdf";
  }
  return "xlsx";
}

std::optional<ExportFormat> parse_export_format(std::string_view text) {
  for (ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv, ExportFormat::Pdf}) {
    if (text == export_format_word(format)) return format;
  }
  return std::nullopt;
}

ReportView new_report_view(const Book& book, const ReportRequest& request, std::string title, std::string period) {
  ReportView view;
  view.kind = request.kind;
  view.title = std::move(title);
  view.period = std::move(period);
  view.currency = book.base_currency;
  view.generated_on = request.today;
  return view;
}

std::string report_date_text(Date date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04d", static_cast<unsigned>(date.day),
                static_cast<unsigned>(date.month), static_cast<int>(date.year));
  return buffer;
}

std::string report_period_text(const ReportRequest& request) {
  if (request.from && request.to) {
    if (*request.from == *request.to) return report_date_text(*request.from);
    return report_date_text(*request.from) + " – " + report_date_text(*request.to);
  }
  if (request.from) return report_date_text(*request.from) + " tarihinden itibaren";
  if (request.to) return report_date_text(*request.to) + " tarihine kadar";
  return "Tüm zamanlar";
}

std::string report_as_of_text(Date today) { return report_date_text(today) + " itibarıyla"; }

std::string month_label(std::string_view month_key) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};
  const auto dash = month_key.find('-');
  if (dash == std::string_view::npos) return " " + std::string(month_key);
  const std::string_view year = month_key.substr(0, dash);
  const std::string_view month = month_key.substr(dash + 1);
  unsigned number = 0;
  const auto [end, error] = std::from_chars(month.data(), month.data() + month.size(), number);
  const bool known = error == std::errc{} && end == month.data() + month.size() && number >= 1 && number <= 12;
  std::string name = known ? std::string(kNames[number - 1]) : std::string(month);
  return name + " " + std::string(year);
}

ReportStat money_stat(std::string label, Amount amount, std::optional<Tone> tone, std::optional<std::string> hint) {
  return ReportStat{std::move(label), ReportCell::money(amount), tone, std::move(hint)};
}

}  // namespace ov
