// Small report documents and the database the export tests render them
// against, shared by the CSV, XLSX and PDF cases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/reports/document.h"
#include "services/reports/export/export.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline ReportView export_view(std::string kind = "summary", std::string title = "Gelir-gider özeti") {
  ReportView view;
  view.kind = std::move(kind);
  view.title = std::move(title);
  view.period = "01.03.2025 – 31.03.2025";
  view.currency = "TRY";
  view.generated_on = date_of("2025-03-05");
  return view;
}

inline ReportColumn column(std::string label, ColumnKind kind = ColumnKind::Text) { return {std::move(label), kind}; }

inline ReportCell text_cell(std::string text) { return ReportCell::make_text(std::move(text)); }
inline ReportCell date_cell(std::string_view text) { return ReportCell::make_date(date_of(text)); }

inline std::string as_text(const FileBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A migrated database: the seeded currencies are all an export reads.
class ExportTest : public ::testing::Test {
 protected:
  Result<FileBytes> render(const ReportView& view, ExportFormat format) {
    return render_report_file(db_.connection(), view, format);
  }

  TestDatabase db_;
};

}  // namespace ov::testing
