// Import batch list and undo, on top of the ledger's single-entry undo.
#include "services/import/undo.h"

#include <array>
#include <string_view>

#include "services/ledger/posting.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"
#include "storage/repo/import_batches.h"

namespace ov {
namespace {

// Refusals that mean "something depends on this entry now": the entry stays
// and the undo goes on with the next one.
constexpr std::array<std::string_view, 6> kKeptCodes = {
    "period_locked",     "entry_has_refunds",  "debt_has_payments",
    "loan_has_payments", "entry_not_editable", "insufficient_quantity",
};

constexpr std::string_view kDryRunCode = "import_undo_dry_run";
constexpr std::uint64_t kProgressStep = 100;

bool is_kept(std::string_view code) {
  for (std::string_view kept : kKeptCodes)
    if (kept == code) return true;
  return false;
}

// Tries one entry's undo inside its own savepoint, which keeps it when it
// succeeded.
Status try_undo_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Savepoint savepoint = OV_TRY(Savepoint::begin(connection));
  Status undone = undo_entry(connection, book_id, entry_id);
  if (undone) return savepoint.release();
  return fail(savepoint.roll_back(std::move(undone).error()));
}

// Cancels what can be cancelled, last posted first: every state the walk
// passes through is then one the accounts were in while the batch was
// posted, so a foreign account's history can stand in the way only through
// an entry the batch does not hold (or keeps).
Result<ImportUndoResult> undo_entries(Connection& connection, std::int64_t book_id, std::int64_t batch_id,
                                      const ProgressCounters& progress) {
  const std::vector<ImportBatchEntry> entries = OV_TRY(list_import_batch_entries(connection, batch_id));
  progress.enter(ImportStage::Writing, entries.size());

  ImportUndoResult result;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i % kProgressStep == 0) progress.set_done(i);
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entries[entries.size() - 1 - i].entry_id));
    if (entry.status != EntryStatus::Posted) {
      ++result.already_cancelled;
      continue;
    }
    if (entry.revision > 1) {
      ++result.kept_edited;
      continue;
    }
    Status outcome = try_undo_entry(connection, book_id, entry.id);
    if (outcome) {
      ++result.removed;
    } else if (is_kept(outcome.error().code)) {
      ++result.kept_linked;
    } else {
      return fail(std::move(outcome).error());
    }
  }
  return result;
}

}  // namespace

Result<std::vector<ImportBatchSummary>> load_import_batches(Connection& connection, std::int64_t book_id) {
  OV_TRY(load_book(connection, book_id));
  const std::vector<ImportBatch> batches = OV_TRY(list_import_batches(connection, book_id));
  std::vector<ImportBatchSummary> out;
  out.reserve(batches.size());
  for (const ImportBatch& b : batches) {
    out.push_back(ImportBatchSummary{
        .id = b.id,
        .file_name = b.file_name,
        .sheet = b.sheet,
        .date = b.created_at.substr(0, 10),
        .row_count = b.row_count,
        .income_total = b.income_total,
        .expense_total = b.expense_total,
        .undone = b.undone_at.has_value(),
    });
  }
  return out;
}

Result<ImportUndoResult> revert_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id,
                                             bool apply, const ProgressCounters& progress, const Clock& clock) {
  const ImportBatch batch = OV_TRY(load_import_batch(connection, book_id, batch_id));
  if (batch.undone_at) return fail(AppError::business_rule("import_already_undone"));
  if (apply) {
    const ImportUndoResult result = OV_TRY(undo_entries(connection, book_id, batch_id, progress));
    OV_TRY(mark_import_batch_undone(connection, batch_id, clock));
    OV_TRY(insert_audit_log(connection, book_id, "import_batch", batch_id, "UNDO", batch.file_name, clock));
    return result;
  }
  // The dry run walks exactly as the undo does, each entry judged with the
  // ones before it cancelled, and then takes the whole walk back.
  Savepoint whole = OV_TRY(Savepoint::begin(connection));
  auto counted = undo_entries(connection, book_id, batch_id, progress);
  AppError ended = whole.roll_back(counted ? AppError::business_rule(kDryRunCode) : std::move(counted).error());
  if (!counted || ended.code != kDryRunCode) return fail(std::move(ended));
  return counted;
}

Result<ImportUndoResult> undo_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id,
                                           const ProgressCounters& progress, const Clock& clock) {
  return unit_of_work(connection, [&] { return revert_import_batch(connection, book_id, batch_id, true, progress, clock); });
}

}  // namespace ov
