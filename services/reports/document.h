// The in-memory report document every report builder fills (figures, charts,
// tables, notes), the request that names a report, the catalogue entry that
// offers one, the export file types, and the small makers and wording helpers
// that every builder opens and words its document with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "storage/repo/books.h"

namespace ov {

// What the front end asks for. Never changed by the engine or a builder.
struct ReportRequest {
  std::string kind;
  std::optional<Date> from;  // inclusive
  std::optional<Date> to;    // inclusive
  std::optional<std::int64_t> account_id;  // the picked account or card
  std::optional<std::int64_t> party_id;
  Date today;  // the caller's local date; the document's generatedOn

  bool operator==(const ReportRequest&) const = default;
};

// One report that a book offers on the reports screen.
struct ReportCatalogEntry {
  std::string kind;
  std::string title;
  std::string description;
  std::string group;  // general, credit, plan, work or assets
  bool period = false;  // false: a state computed for the request's today
  std::optional<std::string> picker;  // account, party or card

  bool operator==(const ReportCatalogEntry&) const = default;
};

// The colouring hint of a figure or a chart series.
enum class Tone : std::uint8_t { Income, Expense, Neutral };

enum class CellKind : std::uint8_t { Empty, Text, Money, Date, Number, Percent };
enum class ColumnKind : std::uint8_t { Text, Money, Date, Number, Percent };
enum class ChartKind : std::uint8_t { Bars, Share, Line, Progress };
enum class ExportFormat : std::uint8_t { Xlsx, Csv, Pdf };

// One value of a table or a figure. Money is in minor units of the document
// currency, a percent in tenths of a percent, a number already worded by the
// builder. An empty cell means "cannot be computed", never zero.
struct ReportCell {
  CellKind kind = CellKind::Empty;
  std::string text;        // Text and Number
  std::int64_t value = 0;  // Money and Percent
  Date date;               // Date

  static ReportCell empty() { return {}; }
  static ReportCell make_text(std::string text) { return {CellKind::Text, std::move(text), 0, {}}; }
  static ReportCell money(Amount amount) { return {CellKind::Money, {}, amount, {}}; }
  static ReportCell make_date(Date date) { return {CellKind::Date, {}, 0, date}; }
  static ReportCell number(std::string worded) { return {CellKind::Number, std::move(worded), 0, {}}; }
  static ReportCell percent(std::int64_t tenths) { return {CellKind::Percent, {}, tenths, {}}; }
  // A money cell when the amount is known, otherwise an empty one.
  static ReportCell money_or_empty(std::optional<Amount> amount) {
    return amount ? money(*amount) : empty();
  }

  bool operator==(const ReportCell&) const = default;
};

using ReportRow = std::vector<ReportCell>;

struct ReportStat {
  std::string label;
  ReportCell value;
  std::optional<Tone> tone;
  std::optional<std::string> hint;

  bool operator==(const ReportStat&) const = default;
};

struct ReportSeries {
  std::string name;
  Tone tone = Tone::Neutral;
  // One per label of the chart; tenths of a percent in a Progress chart,
  // otherwise money unless the report says another unit.
  std::vector<std::int64_t> values;

  bool operator==(const ReportSeries&) const = default;
};

struct ReportChart {
  ChartKind kind = ChartKind::Bars;
  std::string title;
  std::vector<std::string> labels;
  std::vector<ReportSeries> series;

  bool operator==(const ReportChart&) const = default;
};

struct ReportColumn {
  std::string label;
  ColumnKind kind = ColumnKind::Text;

  bool operator==(const ReportColumn&) const = default;
};

// Takes one body row from a table; an error ends the reading.
using ReportRowSink = std::function<Status(const ReportRow&)>;

// The body rows of a long table that a file export reads from the database
// while it writes them, one at a time, instead of holding them all: the
// record list of a whole book has hundreds of thousands. Only a document
// built for a file has them (build_report_for_file), and it must be written
// before the connection it was built on is released.
class StreamedRows {
 public:
  using Reader = std::function<Status(const ReportRowSink&)>;

  StreamedRows() = default;
  // `count`: how many rows the reader hands over, as the builder counted them.
  StreamedRows(std::uint64_t count, Reader reader) : count_(count), reader_(std::move(reader)) {}

  explicit operator bool() const { return static_cast<bool>(reader_); }
  std::uint64_t count() const { return count_; }
  // Runs the reader once more: every row again, from the database.
  Status read(const ReportRowSink& sink) const { return reader_(sink); }

  // Rows not yet read have no value to compare; tables compare by what they hold.
  bool operator==(const StreamedRows& other) const { return count_ == other.count_ && !reader_ == !other.reader_; }

 private:
  std::uint64_t count_ = 0;
  Reader reader_;
};

struct ReportTable {
  std::optional<std::string> title;
  std::vector<ReportColumn> columns;
  std::vector<ReportRow> rows;
  std::optional<ReportRow> total;
  // The full number of body rows; above rows.size() only when the screen
  // limit cut the table.
  std::uint64_t row_count = 0;
  std::optional<std::string> note;
  // In place of rows, in a document built for a file: read while it is written.
  StreamedRows streamed;

  // Every body row in order, held or streamed.
  Status for_each_row(const ReportRowSink& sink) const;
  // How many rows for_each_row hands over.
  std::uint64_t body_row_total() const { return streamed ? streamed.count() : rows.size(); }

  bool operator==(const ReportTable&) const = default;
};

struct ReportView {
  std::string kind;
  std::string title;
  std::string period;
  std::optional<std::string> subject;
  std::string currency;  // every money value is in its minor units
  Date generated_on;     // the request's today, never the clock
  std::vector<ReportStat> stats;
  std::vector<ReportChart> charts;
  std::vector<ReportTable> tables;
  std::vector<std::string> notes;

  bool operator==(const ReportView&) const = default;
};

// The words these enumerations travel as ("income", "money", "bars", ...).
std::string_view tone_word(Tone tone);
std::string_view cell_kind_word(CellKind kind);
std::string_view column_kind_word(ColumnKind kind);
std::string_view chart_kind_word(ChartKind kind);
// "xlsx", "csv" or "pdf": the argument text, the file extension and the
// save dialog's filter.
std::string_view export_format_word(ExportFormat format);
// Exactly one of the three words; case and blanks matter.
std::optional<ExportFormat> parse_export_format(std::string_view text);

// A document of the request's kind in the book's currency, dated the
// request's today, with nothing in it yet.
ReportView new_report_view(const Book& book, const ReportRequest& request, std::string title, std::string period);
// "Tüm zamanlar", one date, "a – b", "a tarihinden itibaren" or
// "b tarihine kadar".
std::string report_period_text(const ReportRequest& request);
// 05.03.2025
std::string report_date_text(Date date);
// "2025-01" → "Ocak 2025".
std::string month_label(std::string_view month_key);
// The "as of" period line of the state reports: "05.03.2025 itibarıyla".
std::string report_as_of_text(Date today);

// A stat with a money value.
ReportStat money_stat(std::string label, Amount amount, std::optional<Tone> tone = std::nullopt,
                      std::optional<std::string> hint = std::nullopt);

}  // namespace ov
