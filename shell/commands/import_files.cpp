// Import file commands: picking a file, reading its columns, and saving template workbooks.
#include "shell/commands/registry_parts.h"

namespace ov {

void register_import_file_commands(CommandRegistry&) {}

}  // namespace ov
