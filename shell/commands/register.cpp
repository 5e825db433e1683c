// The one place that lists the command families the application has.
#include "shell/dispatch/dispatcher.h"

namespace ov {

void register_all_commands(CommandRegistry& registry) {
  (void)registry;
}

}  // namespace ov
