// Writers of the import file command replies.
#include "shell/records/import_file_records.h"

#include <limits>

#include "storage/json/writer.h"

namespace ov::records {
namespace {

std::int64_t count(std::uint64_t n) {
  return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(n);
}

}  // namespace

std::string write_picked_import_file(std::string_view path, const ImportFileInfo& info,
                                     const std::optional<std::string>& already_imported_on) {
  json::Writer w;
  w.begin_object();
  w.key("path").string(path);
  w.key("name").string(info.name);
  w.key("kind").string(import_file_kind_text(info.kind));
  w.key("sheets").begin_array();
  for (const auto& sheet : info.sheets) {
    w.begin_object().key("name").string(sheet.name).key("rows").integer(count(sheet.rows)).end_object();
  }
  w.end_array();
  w.key("alreadyImportedOn").optional_string(already_imported_on);
  w.end_object();
  return w.take();
}

std::string write_import_columns(const ImportColumns& columns) {
  json::Writer w;
  w.begin_object();
  w.key("headerRow").integer(count(columns.header_row));
  w.key("columns").begin_array();
  for (const auto& c : columns.columns) {
    w.begin_object();
    w.key("index").integer(count(c.index));
    w.key("header").string(c.header);
    w.key("suggestion").optional_string(c.suggestion);
    w.key("ambiguous").boolean(c.ambiguous);
    w.key("samples").begin_array();
    for (const auto& s : c.samples) w.string(s);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("dataRows").integer(count(columns.data_rows));
  w.key("remembered").boolean(columns.remembered);
  w.end_object();
  return w.take();
}

}  // namespace ov::records
