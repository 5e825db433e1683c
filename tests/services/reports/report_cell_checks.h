// Short cell makers and look-ups for checking report documents, and entries
// of several lines, for the statement and list report tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/ledger_fixture.h"
#include "services/reports/engine.h"
#include "services/reports/report_test_support.h"

namespace ov {

// Readable cells in failure messages; internal to each test file.
[[maybe_unused]] static void PrintTo(const ReportCell& cell, std::ostream* os) {
  *os << cell_kind_word(cell.kind) << ":";
  switch (cell.kind) {
    case CellKind::Text:
    case CellKind::Number: *os << '"' << cell.text << '"'; break;
    case CellKind::Money:
    case CellKind::Percent: *os << cell.value; break;
    case CellKind::Date: *os << cell.date; break;
    case CellKind::Empty: break;
  }
}

}  // namespace ov

namespace ov::testing {

inline ReportCell money(Amount amount) { return ReportCell::money(amount); }
inline ReportCell text(std::string_view value) { return ReportCell::make_text(std::string(value)); }
inline ReportCell number(std::string_view value) { return ReportCell::number(std::string(value)); }
inline ReportCell percent(std::int64_t tenths) { return ReportCell::percent(tenths); }
inline ReportCell day(std::string_view date) { return ReportCell::make_date(date_of(date)); }
inline ReportCell blank() { return ReportCell::empty(); }

inline ReportView view_or_throw(Result<ReportView> result) {
  if (!result) throw std::runtime_error("report: " + result.error().one_line());
  return std::move(result).value();
}

inline std::string error_code(const Result<ReportView>& result) {
  return result ? std::string("ok") : result.error().code;
}

// Label and value of every stat, in order.
inline std::vector<std::pair<std::string, ReportCell>> stat_cells(const ReportView& view) {
  std::vector<std::pair<std::string, ReportCell>> cells;
  for (const ReportStat& stat : view.stats) cells.emplace_back(stat.label, stat.value);
  return cells;
}

// One column of the body rows.
inline std::vector<ReportCell> column(const ReportTable& table, std::size_t index) {
  std::vector<ReportCell> cells;
  for (const ReportRow& row : table.rows) cells.push_back(row.at(index));
  return cells;
}

inline std::vector<std::string> column_labels(const ReportTable& table) {
  std::vector<std::string> labels;
  for (const ReportColumn& col : table.columns) labels.push_back(col.label);
  return labels;
}

// An entry of any number of lines in the book's currency.
inline std::int64_t post_lines(Connection& connection, std::int64_t book_id, EntryKind kind, std::string_view date,
                               std::vector<Line> lines, std::optional<std::int64_t> party_id = std::nullopt,
                               std::optional<std::string> description = std::nullopt) {
  EntryDraft draft = draft_of(kind, date, std::move(lines));
  draft.party_id = party_id;
  draft.description = std::move(description);
  return post_test_entry(connection, book_id, draft);
}

}  // namespace ov::testing
