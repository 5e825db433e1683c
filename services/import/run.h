// The import run: plans the file again, refuses while a choice is open or
// nothing is left, takes a backup, and then posts every planned row as an
// ordinary income or expense with the batch, the remembered mapping and the
// audit row, all in one unit of work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"
#include "services/import/plan.h"
#include "services/import/progress.h"

namespace ov {

class Connection;

// What the pre-import backup needs to know of the application.
struct BackupContext {
  std::filesystem::path data_folder;
  std::string app_version;
};

struct ImportRunResult {
  std::int64_t batch_id = 0;
  std::uint64_t imported = 0;
  std::int64_t income_total = 0;
  std::int64_t expense_total = 0;
  std::uint64_t skipped_errors = 0;
  std::uint64_t skipped_duplicates = 0;
  std::string backup_file;

  bool operator==(const ImportRunResult&) const = default;
};

// The error with the parameter "row" naming the sheet row it came from.
AppError with_row_param(AppError error, std::uint64_t row);

// With `confirmed_plan`, the digest of the plan of the preview the user
// confirmed (import_plan_digest): a plan made now with any other digest (the
// file or the book changed since) is refused with import_changed_since_preview
// before anything is written.
Result<ImportRunResult> execute_import(Connection& connection, const BackupContext& backup, std::int64_t book_id,
                                       const ImportSpec& spec, const ProgressCounters& progress,
                                       const Clock& clock = system_clock(),
                                       ImportFileSource& files = fresh_import_files(),
                                       std::optional<std::string_view> confirmed_plan = std::nullopt);

}  // namespace ov
