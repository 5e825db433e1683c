// Report commands: the catalogue of a book, a report for the screen, and its export to a file.
#include "shell/commands/registry_parts.h"

namespace ov {

void register_report_commands(CommandRegistry&) {}

}  // namespace ov
