// The backup tab's status and settings.
#include "shell/commands/registry_parts.h"

#include "shell/dispatch/frame.h"
#include "shell/records/ledger_inputs.h"
#include "shell/records/ledger_replies.h"
#include "storage/backup/backup_settings.h"

namespace ov {
namespace {

void get_backup_status(CommandCall& call) {
  if (!command_args(call)) return;
  const auto data_dir = call.state->data_dir;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return records::write_backup_status(OV_TRY(backup_status(c, data_dir)));
  });
}

void save_backup_settings_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(settings, args->record("settings", records::read_backup_settings_input));
  const auto data_dir = call.state->data_dir;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(save_backup_settings(c, settings));
    return records::write_backup_status(OV_TRY(backup_status(c, data_dir)));
  });
}

}  // namespace

void register_backup_settings_commands(CommandRegistry& r) {
  r.add("get_backup_status", &get_backup_status);
  r.add("save_backup_settings", &save_backup_settings_command);
}

}  // namespace ov
