// JSON replies of the report commands: the report catalogue and the report
// document with every value as a string. The request is read with the
// planning records' read_report_request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/reports/document.h"
#include "storage/json/writer.h"

namespace ov::records {

std::string write_report_catalog(const std::vector<ReportCatalogEntry>& entries);

void write_report_cell(json::Writer& w, const ReportCell& cell);
void write_report_view(json::Writer& w, const ReportView& view);
std::string write_report_view(const ReportView& view);

}  // namespace ov::records
