// Import preview, run, history and undo commands, and the progress poll that
// follows a run or an undo while it holds the progress slot and tells when the
// automatic backup is writing one.
#include "shell/commands/registry_parts.h"

#include <string>

#include "services/import/run.h"
#include "services/import/summary.h"
#include "services/import/undo.h"
#include "shell/app/identity.h"
#include "shell/database_opening.h"
#include "shell/dispatch/frame.h"
#include "shell/records/import_run_records.h"

namespace ov {
namespace {

using namespace records;

ProgressCounters slot_counters(OperationProgress& p) { return ProgressCounters{&p.done, &p.total, &p.stage}; }

void get_progress(CommandCall& call) {
  if (!command_args(call)) return;
  const OperationProgress& p = call.state->progress;
  ProgressReading reading;
  reading.active = p.active.load();
  reading.kind = p.kind.load();
  reading.stage = p.stage.load();
  reading.done = p.done.load();
  reading.total = p.total.load();
  reading.auto_backup = call.state->writing_auto_backup.load();
  call.reply.resolve(write_progress_view(reading));
}

void preview_import(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(spec, args->record("spec", read_import_spec));
  if (!call.state->picked_files.contains(spec.path)) return answer(call, fail(AppError::validation("file_not_selected")));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    ImportPreview preview = OV_TRY(build_import_preview(c, book_id, spec, call.state->import_files));
    std::string reply = write_import_preview(preview);
    // Still holding the database: the previews are kept in the order they were planned.
    call.state->shown_import_plans.remember(book_id, spec, std::move(preview.plan_digest));
    return reply;
  });
}

// Starts on the dispatching thread so that a second run is refused at once,
// whatever the pool's workers are waiting for; the claim goes with the rest.
void run_import(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(spec, args->record("spec", read_import_spec));
  // Still required of the caller, but the backup before the import prunes its
  // folder by the UTC days in the backups' names, not by the caller's day.
  OV_ARG(today, args->date("today"));
  (void)today;
  if (!call.state->picked_files.contains(spec.path)) return answer(call, fail(AppError::validation("file_not_selected")));
  auto claim = call.state->progress.claim(OperationKind::Import);
  if (!claim) return answer(call, fail(claim.error()));
  call.continue_in_pool([book_id, spec = std::move(spec), claim = std::move(*claim)](CommandCall& queued) mutable {
    AppState& state = *queued.state;
    const BackupContext backup{state.data_dir, std::string(kAppVersionText)};
    Result<std::string> result = database_result(state, [&](Connection& c) -> Result<std::string> {
      // The run posts what the newest preview of this book and spec showed, or nothing.
      const std::string shown = state.shown_import_plans.shown(book_id, spec);
      auto run = execute_import(c, backup, book_id, spec, slot_counters(state.progress), system_clock(),
                                state.import_files, shown);
      state.import_files.drop();  // the import is over, whatever its outcome
      std::string reply = write_import_run_result(OV_TRY(std::move(run)));
      state.shown_import_plans.forget(book_id, spec);
      return reply;
    });
    claim.release();  // free before the answer: the screen reads the slot again once it has it
    answer(queued, std::move(result));
  });
}

void list_imports(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_import_batches(OV_TRY(load_import_batches(c, book_id)));
  });
}

void preview_import_undo(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(batch_id, args->i64("batchId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    LocalProgress unread;
    return write_import_undo_result(OV_TRY(revert_import_batch(c, book_id, batch_id, false, unread.counters())));
  });
}

// Starts on the dispatching thread like run_import.
void undo_import(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(batch_id, args->i64("batchId"));
  auto claim = call.state->progress.claim(OperationKind::ImportUndo);
  if (!claim) return answer(call, fail(claim.error()));
  call.continue_in_pool([book_id, batch_id, claim = std::move(*claim)](CommandCall& queued) mutable {
    AppState& state = *queued.state;
    Result<std::string> result = database_result(state, [&](Connection& c) -> Result<std::string> {
      return write_import_undo_result(
          OV_TRY(undo_import_batch(c, book_id, batch_id, slot_counters(state.progress))));
    });
    claim.release();
    answer(queued, std::move(result));
  });
}

}  // namespace

void register_import_run_commands(CommandRegistry& r) {
  r.add("get_progress", &get_progress, Placement::DispatchingThread);
  r.add("preview_import", &preview_import);
  r.add("run_import", &run_import, Placement::CheckThenPool);
  r.add("list_imports", &list_imports);
  r.add("preview_import_undo", &preview_import_undo);
  r.add("undo_import", &undo_import, Placement::CheckThenPool);
}

}  // namespace ov
