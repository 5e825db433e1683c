// Import batches of a book and their undo: each posted entry of a batch is
// cancelled unless it was edited or something now depends on it, as one unit
// of work, or walked the same way in a dry run that keeps nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/error.h"
#include "services/import/progress.h"

namespace ov {

class Connection;

struct ImportBatchSummary {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> sheet;
  std::string date;  // the UTC date the batch was written
  std::int64_t row_count = 0;
  std::int64_t income_total = 0;
  std::int64_t expense_total = 0;
  bool undone = false;

  bool operator==(const ImportBatchSummary&) const = default;
};

// The counts add up to the number of entries of the batch.
struct ImportUndoResult {
  std::uint64_t removed = 0;
  std::uint64_t kept_edited = 0;
  std::uint64_t kept_linked = 0;
  std::uint64_t already_cancelled = 0;

  bool operator==(const ImportUndoResult&) const = default;
};

// not_found for a missing book; newest batch first.
Result<std::vector<ImportBatchSummary>> load_import_batches(Connection& connection, std::int64_t book_id);

// Cancels the batch's entries in the reverse of their posting order. With
// `apply` clear it is the dry run: the same walk with the same counts, taken
// back whole at its end, so nothing survives. Otherwise it opens no unit of
// work around the walk.
Result<ImportUndoResult> revert_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id,
                                             bool apply, const ProgressCounters& progress,
                                             const Clock& clock = system_clock());

// The applied undo, all or nothing.
Result<ImportUndoResult> undo_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id,
                                           const ProgressCounters& progress, const Clock& clock = system_clock());

}  // namespace ov
