// Import batches read back for the batch list and the undo: every batch of a
// book, the entries one batch posted, and marking a batch undone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/error.h"
#include "storage/repo/history_import.h"

namespace ov {

class Connection;

struct ImportBatchEntry {
  std::int64_t entry_id = 0;
  std::int64_t row_no = 0;  // 1-based sheet row the entry came from

  bool operator==(const ImportBatchEntry&) const = default;
};

// Every batch of the book, newest (highest id) first.
Result<std::vector<ImportBatch>> list_import_batches(Connection& connection, std::int64_t book_id);
// The entries of one batch by sheet row.
Result<std::vector<ImportBatchEntry>> list_import_batch_entries(Connection& connection, std::int64_t batch_id);
// Stamps undone_at with the current time.
Status mark_import_batch_undone(Connection& connection, std::int64_t batch_id, const Clock& clock = system_clock());

}  // namespace ov
