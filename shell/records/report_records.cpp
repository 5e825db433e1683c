// JSON replies of the report commands. In a report document every cell and chart
// value travels as a decimal string, only a table's rowCount as a number, and
// every absent optional as null, so that the screen never parses money.
#include "shell/records/report_records.h"

#include <string>

#include "shell/records/record_support.h"

namespace ov::records {
namespace {

void write_row(json::Writer& w, const ReportRow& row) {
  w.begin_array();
  for (const ReportCell& cell : row) write_report_cell(w, cell);
  w.end_array();
}

void write_stat(json::Writer& w, const ReportStat& stat) {
  w.begin_object().key("label").string(stat.label).key("value");
  write_report_cell(w, stat.value);
  w.key("tone");
  if (stat.tone) {
    w.string(tone_word(*stat.tone));
  } else {
    w.null();
  }
  w.key("hint");
  w.optional_string(stat.hint);
  w.end_object();
}

void write_chart(json::Writer& w, const ReportChart& chart) {
  w.begin_object().key("kind").string(chart_kind_word(chart.kind)).key("title").string(chart.title);
  w.key("labels").begin_array();
  for (const std::string& label : chart.labels) w.string(label);
  w.end_array().key("series").begin_array();
  for (const ReportSeries& series : chart.series) {
    w.begin_object().key("name").string(series.name).key("tone").string(tone_word(series.tone));
    w.key("values").begin_array();
    for (std::int64_t value : series.values) w.string(std::to_string(value));
    w.end_array().end_object();
  }
  w.end_array().end_object();
}

void write_table(json::Writer& w, const ReportTable& table) {
  w.begin_object().key("title");
  w.optional_string(table.title);
  w.key("columns").begin_array();
  for (const ReportColumn& column : table.columns) {
    w.begin_object().key("label").string(column.label).key("kind").string(column_kind_word(column.kind)).end_object();
  }
  w.end_array().key("rows").begin_array();
  for (const ReportRow& row : table.rows) write_row(w, row);
  w.end_array().key("total");
  if (table.total) {
    write_row(w, *table.total);
  } else {
    w.null();
  }
  // Unsigned, so written from its own decimal text rather than the signed integer writer.
  w.key("rowCount").raw(std::to_string(table.row_count));
  w.key("note");
  w.optional_string(table.note);
  w.end_object();
}

}  // namespace

std::string write_report_catalog(const std::vector<ReportCatalogEntry>& entries) {
  return write_array(entries, [](json::Writer& w, const ReportCatalogEntry& entry) {
    w.begin_object()
        .key("kind").string(entry.kind)
        .key("title").string(entry.title)
        .key("description").string(entry.description)
        .key("group").string(entry.group)
        .key("period").boolean(entry.period)
        .key("picker").optional_string(entry.picker)
        .end_object();
  });
}

void write_report_cell(json::Writer& w, const ReportCell& cell) {
  w.begin_object().key("t").string(cell_kind_word(cell.kind)).key("v");
  switch (cell.kind) {
    case CellKind::Empty: w.string(""); break;
    case CellKind::Text:
    case CellKind::Number: w.string(cell.text); break;
    case CellKind::Money:
    case CellKind::Percent: w.string(std::to_string(cell.value)); break;
    case CellKind::Date: w.string(date_text(cell.date)); break;
  }
  w.end_object();
}

void write_report_view(json::Writer& w, const ReportView& view) {
  w.begin_object()
      .key("kind").string(view.kind)
      .key("title").string(view.title)
      .key("period").string(view.period)
      .key("subject").optional_string(view.subject)
      .key("currency").string(view.currency)
      .key("generatedOn").string(date_text(view.generated_on));
  w.key("stats").begin_array();
  for (const ReportStat& stat : view.stats) write_stat(w, stat);
  w.end_array().key("charts").begin_array();
  for (const ReportChart& chart : view.charts) write_chart(w, chart);
  w.end_array().key("tables").begin_array();
  for (const ReportTable& table : view.tables) write_table(w, table);
  w.end_array().key("notes").begin_array();
  for (const std::string& note : view.notes) w.string(note);
  w.end_array().end_object();
}

std::string write_report_view(const ReportView& view) {
  json::Writer w;
  write_report_view(w, view);
  return w.take();
}

}  // namespace ov::records
