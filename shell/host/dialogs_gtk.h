// The platform's file dialogs for the commands, as GTK native file choosers
// shown over the main window.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "shell/dialogs.h"

namespace ov::host {

// The chooser's pattern for files ending in "." + `extension`, in any letter
// case ("xlsx" gives "*.[xX][lL][sS][xX]"): GTK 3 matches patterns case by case.
std::string any_case_pattern(std::string_view extension);
// A new filter of the request's extensions, or none when it has none.
GtkFileFilter* new_file_filter(const FileFilter& filter);

// The folder every chooser opens in: the user's documents folder when it is
// set and exists, else the home folder. Never the working folder, which is
// wherever the program happened to be started from.
std::string dialog_start_folder();

// Installs the GTK dialogs as the commands' dialog host. A command's worker
// thread hands each request to the GTK main loop and waits for the answer.
void install_gtk_dialogs(GtkWindow* parent);

// The application is closing: an open chooser goes away as if cancelled, and
// later requests are answered cancelled without one. On the GTK main loop.
void close_gtk_dialogs();

// The close was called off: requests open choosers again. On the GTK main loop.
void reopen_gtk_dialogs();

}  // namespace ov::host
