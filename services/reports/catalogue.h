// The catalogue of reports a book offers: the fixed base reports and the work
// reports that the book's purposes or activities call for.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "services/reports/document.h"

namespace ov {

class Connection;

// The book's reports in display order; not_found for a missing book.
Result<std::vector<ReportCatalogEntry>> load_report_list(Connection& connection, std::int64_t book_id);

// The fixed title of a report key ("Gelir-gider özeti" for summary); empty
// for a key the catalogue does not know.
std::string_view report_title(std::string_view kind);

}  // namespace ov
