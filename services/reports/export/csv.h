// The CSV form of a report document: UTF-8 with a byte order mark, ";"
// between fields, CR LF after every line, and a guard that keeps
// spreadsheet programs from reading cell texts as formulas.
#pragma once

#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/error.h"
#include "services/reports/document.h"
#include "services/reports/export/export.h"

namespace ov::export_detail {

// Doubles the quotes and encloses the text when it holds a quote, a ";",
// a CR or an LF; any other text stays as it is.
std::string csv_quote(std::string_view text);
// An apostrophe in front of a text that starts with = + - @ TAB or CR.
std::string formula_guard(std::string_view text);
// One field: money without group dots, dates DD.MM.YYYY, percent text,
// guarded and quoted text and number cells.
std::string csv_cell_text(const ReportCell& cell, MinorDigits minor_digits);
// The header line, the body lines and the totals line of one table; the
// body rows are written as they are read, so an error of a streamed table
// ends the writing.
Status write_csv_table(FileBytes& out, const ReportTable& table, MinorDigits minor_digits);

Result<FileBytes> render_csv(const ReportView& document, MinorDigits minor_digits);

}  // namespace ov::export_detail
