// The entry of every report file format (the currency lookup, then the
// writer of the format) and the file name proposed for a report.
#include "services/reports/export/export.h"

#include "core/money.h"
#include "core/unicode_text.h"
#include "services/reports/export/csv.h"
#include "services/reports/export/export_text.h"
#include "services/reports/export/pdf.h"
#include "services/reports/export/xlsx.h"
#include "storage/repo/accounts.h"

namespace ov {

Result<FileBytes> render_report_file(Connection& connection, const ReportView& document, ExportFormat format) {
  OV_TRY(parse_currency_code(document.currency));
  const Currency currency = OV_TRY(load_currency(connection, document.currency));
  switch (format) {
    case ExportFormat::Xlsx:
      return export_detail::render_xlsx(document, currency.minor_digits);
    case ExportFormat::Csv:
      return export_detail::render_csv(document, currency.minor_digits);
    case ExportFormat::Pdf:
      return export_detail::render_pdf(document, currency.minor_digits);
  }
  return fail(export_detail::export_failed());
}

std::string export_file_name(const ReportView& document, ExportFormat format) {
  std::string title;
  title.reserve(document.title.size());
  for (const char c : document.title) {
    // Characters no file system on the user's side accepts in a name.
    if (std::string_view(R"(\/:*?"<>|)").find(c) == std::string_view::npos) title += c;
  }
  std::string name(trim_white_space(title));
  name += ' ';
  name += date_text(document.generated_on);
  name += '.';
  name += export_format_word(format);
  return name;
}

}  // namespace ov
