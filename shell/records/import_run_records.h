// JSON of the import preview, run, history and undo commands: the ImportSpec
// argument read strictly (object or array form), and the replies written with
// their keys in fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/import/run.h"
#include "services/import/summary.h"
#include "services/import/undo.h"
#include "shell/records/fields.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace ov::records {

Read<ImportSpec> read_import_spec(const json::Value& v, const std::string& path);

void write_import_preview_row(json::Writer& w, const ImportPreviewRow& row);
std::string write_import_preview(const ImportPreview& preview);
std::string write_import_run_result(const ImportRunResult& result);
std::string write_import_batches(const std::vector<ImportBatchSummary>& batches);
std::string write_import_undo_result(const ImportUndoResult& result);

// The progress slot as get_progress answers it; the counts are hidden while
// nothing holds the slot. The automatic backup comes last, apart from the
// slot: it claims nothing and runs beside an import that waits for it.
struct ProgressReading {
  bool active = false;
  std::uint8_t kind = 0;
  std::uint8_t stage = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool auto_backup = false;
};
std::string write_progress_view(const ProgressReading& p);

}  // namespace ov::records
