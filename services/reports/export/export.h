// Turning a computed report document into the bytes of a CSV, XLSX or PDF
// file, and the file name the save dialog proposes for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "services/reports/document.h"

namespace ov {

class Connection;

using FileBytes = std::vector<std::uint8_t>;

// The whole file, made in memory. The connection serves to look up the
// document currency's minor digits and, for a document built for a file,
// to read its streamed tables' rows while they are written.
// Errors: invalid_currency and unknown_currency (or a storage error) from
// that lookup, the storage error of a streamed table's rows, export_failed
// (BusinessRule) when the workbook or the PDF cannot be produced,
// export_too_large (BusinessRule) when the report does not fit one sheet.
Result<FileBytes> render_report_file(Connection& connection, const ReportView& document, ExportFormat format);

// "<title without \ / : * ? \" < > |, trimmed> <YYYY-MM-DD>.<extension>".
std::string export_file_name(const ReportView& document, ExportFormat format);

}  // namespace ov
