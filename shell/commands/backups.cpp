// Manual backup, the backup pickers and restore. A restore verifies the
// backup and saves the current database, closes the one connection, swaps the
// file, reopens it and re-arms the lock from the restored data, all under one
// hold of the database mutex.
#include "shell/commands/registry_parts.h"

#include "core/contain_faults.h"
#include "core/log.h"
#include "services/ledger/workspace.h"
#include "shell/app/identity.h"
#include "shell/database_opening.h"
#include "shell/dialogs.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "shell/records/ledger_replies.h"
#include "storage/backup/backup_settings.h"
#include "storage/backup/manifest.h"
#include "storage/backup/restore.h"

namespace ov {
namespace {

using namespace records;

const std::string kVersion{kAppVersionText};
constexpr std::string_view kRestoredUnread = "restored_database_not_opened";

// Rejects the call with the error reply after the failure warning.
void fail_call(CommandCall& call, const AppError& e) {
  log_command_failure(call.name, e);
  call.reply.reject(error_to_reply(e));
}

void backup_now(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  // Still required of the caller, but the folder is pruned by the UTC days
  // in the backups' names, never by the caller's local day.
  OV_ARG(today, args->date("today"));
  (void)today;
  const auto data_dir = call.state->data_dir;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(run_backup(c, data_dir, kVersion, "manual"));
    return write_backup_status(OV_TRY(backup_status(c, data_dir)));
  });
}

// The manifest as a reply: the file's own layout (one writer keeps the key
// order), written compactly.
std::string manifest_reply(const BackupManifest& m) {
  auto parsed = json::parse(manifest_json(m));
  return parsed ? json::write(*parsed) : std::string("null");
}

void pick_backup_file(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(title, args->text("title"));
  OV_ARG(filter_name, args->text("filterName"));
  AppState* state = call.state;
  run_without_database(
      call,
      [&]() -> Result<std::string> {
        auto path = choose_file(OpenFileRequest{title, FileFilter{filter_name, {"ovyedek"}}});
        if (!path) return std::string("null");
        state->picked_files.add(*path);
        BackupManifest manifest = OV_TRY(verify_backup_file(state->data_dir, *path));
        json::Writer w;
        w.begin_object().key("path").string(*path).key("manifest").raw(manifest_reply(manifest)).end_object();
        return w.take();
      },
      FrameOptions{.guarded = false, .log_failure = true});
}

void pick_backup_folder(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(title, args->text("title"));
  run_without_database(
      call,
      [&]() -> Result<std::string> {
        auto folder = choose_folder(PickFolderRequest{title});
        if (!folder) return std::string("null");
        std::string out;
        json::append_quoted(out, *folder);
        return out;
      },
      FrameOptions{.guarded = false, .log_failure = true});
}

// The restore under the database mutex, with the close before and the reopen
// after. Every failure is returned, to be answered once the mutex is free; the
// slot ends with a connection or an open error, or empty after a failed close.
Status restore_holding(AppState& state, SharedDatabase::Guard& guard, const std::string& path) {
  if (guard.poisoned()) return fail(AppError::unexpected("database_lock_poisoned"));
  // The backup is read and verified once, while the current database is
  // saved through the open connection; a failure here leaves it open and untouched.
  PreparedRestore prepared = OV_TRY(prepare_restore(state.data_dir, path, kVersion, guard.present_connection()));
  state.import_files.drop();  // an import under way ends with the database it was for
  DatabaseSlot& slot = guard.slot();
  if (slot.connection) {
    Connection open = std::move(*slot.connection);
    slot.connection.reset();
    // A close that faults has closed all the same: the slot stays empty, as after a failed close.
    OV_TRY(contain_faults("orvanta_lib::state", "veritabanı kapatılamadı", ErrorKind::Unexpected, "database_error",
                          [&] { return checkpoint_wal(std::move(open)); }));
  }
  Status restored;
  if (auto outcome = finish_restore(state.data_dir, std::move(prepared), kVersion); !outcome)
    restored = fail(std::move(outcome).error());
  AppDatabaseOpening reopened = open_app_database_patiently(state.data_dir, kVersion);
  if (!reopened.opened) {
    // The backup is in place all the same when the restore went through:
    // the answer says so, not that the data was left untouched. A later
    // command opens it again when a fault kept this opening from it.
    AppError answer = restored ? AppError::environment(kRestoredUnread) : reopened.opened.error();
    log_error("orvanta_lib::state", "geri yüklemeden sonra veritabanı açılamadı",
              {{"code", reopened.opened.error().code}});
    guard.store_opening(fail(std::move(reopened.opened).error()), reopened.faulted);
    return fail(std::move(answer));
  }
  const bool locked = restored ? opened_data_locked(reopened.opened->connection) : state.locked.load();
  guard.store_opening(std::move(reopened.opened->connection), false);
  state.locked.exchange(locked);
  return restored;
}

void restore_backup(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(path, args->text("path"));
  AppState& state = *call.state;
  if (!state.picked_files.contains(path)) return fail_call(call, AppError::validation("file_not_selected"));
  if (state.locked.load()) return fail_call(call, AppError::business_rule("app_locked"));

  // Once the file is swapped the backup is what the folder holds, whatever
  // comes next: a reply that cannot be made then says so instead of telling
  // the user the restore failed. Its text is made while nothing is at stake.
  std::string restored_unread = error_to_reply(AppError::environment(kRestoredUnread));

  Status restored;
  {
    auto guard = state.database.lock();
    restored = restore_holding(state, guard, path);
  }
  if (!restored) return fail_call(call, restored.error());
  try {
    if (state.locked.load()) return fail_call(call, AppError::business_rule("app_locked"));
    // A fault while reading the restored data passes with the memory it took.
    constexpr int kTries = 3;
    for (int tried = 1; tried <= kTries; ++tried) {
      try {
        Result<std::string> reply = database_result(
            state, [](Connection& c) -> Result<std::string> { return write_workspace(OV_TRY(load_workspace(c))); },
            FrameOptions{.guarded = false});
        if (reply) return call.reply.resolve(std::move(*reply));
      } catch (...) {
        log_contained_fault("orvanta_lib::state", "geri yüklenen veriler okunamadı");
      }
    }
    log_command_failure(call.name, kRestoredUnread);
  } catch (...) {
    // The ready text below is all that is left to hand over.
  }
  call.reply.reject(std::move(restored_unread));
}

}  // namespace

void register_backup_commands(CommandRegistry& r) {
  r.add("backup_now", &backup_now);
  r.add("pick_backup_file", &pick_backup_file);
  r.add("pick_backup_folder", &pick_backup_folder);
  r.add("restore_backup", &restore_backup);
}

}  // namespace ov
