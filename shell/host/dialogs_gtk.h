// The platform's file dialogs for the commands, as GTK native file choosers
// shown over the main window.
#pragma once

#include <gtk/gtk.h>

namespace ov::host {

// Installs the GTK dialogs as the commands' dialog host. A command's worker
// thread hands each request to the GTK main loop and waits for the answer.
void install_gtk_dialogs(GtkWindow* parent);

}  // namespace ov::host
