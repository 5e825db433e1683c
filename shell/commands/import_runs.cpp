// Import preview, run, history and undo commands.
#include "shell/commands/registry_parts.h"

namespace ov {

void register_import_run_commands(CommandRegistry&) {}

}  // namespace ov
