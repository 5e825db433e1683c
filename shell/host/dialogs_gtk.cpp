// GTK file choosers for the open, pick-folder and save dialogs. GTK runs them
// on its main loop only, so a worker thread posts the request there and
// blocks until the chooser closes.
#include "shell/host/dialogs_gtk.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "shell/host/main_loop.h"

namespace ov::host {
namespace {

// Touched on the main loop only.
GtkWindow* g_parent = nullptr;
std::vector<GtkNativeDialog*> g_open;
bool g_closed = false;

using Answer = std::optional<std::string>;

struct Job {
  std::function<Answer()> run;
  std::promise<Answer> done;
};

Answer on_main_loop(std::function<Answer()> run) {
  auto job = std::make_shared<Job>(Job{std::move(run), {}});
  std::future<Answer> answer = job->done.get_future();
  run_on_main_loop([job] {
    try {
      job->done.set_value(job->run());
    } catch (...) {
      // Nothing may unwind into GTK: the fault goes to the waiting
      // command, whose frame answers it.
      job->done.set_exception(std::current_exception());
    }
  });
  return answer.get();
}

void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
  if (GtkFileFilter* f = new_file_filter(filter)) gtk_file_chooser_add_filter(chooser, f);
}

// A chosen answer that is no local file-system path counts as cancelled.
Answer run_chooser(GtkFileChooserNative* native) {
  Answer out;
  auto* dialog = GTK_NATIVE_DIALOG(native);
  if (!g_closed) {
    g_open.push_back(dialog);
    if (gtk_native_dialog_run(dialog) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
        out = std::string(name);
        g_free(name);
      }
    }
    std::erase(g_open, dialog);
  }
  g_object_unref(native);
  return out;
}

// A new chooser over the main window, opening in the start folder.
GtkFileChooserNative* new_chooser(const std::string& title, GtkFileChooserAction action) {
  auto* native = gtk_file_chooser_native_new(title.c_str(), g_parent, action, nullptr, nullptr);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(native), dialog_start_folder().c_str());
  return native;
}

Answer open_file(const OpenFileRequest& r) {
  return on_main_loop([r] {
    auto* native = new_chooser(r.title, GTK_FILE_CHOOSER_ACTION_OPEN);
    add_filter(GTK_FILE_CHOOSER(native), r.filter);
    return run_chooser(native);
  });
}

Answer pick_folder(const PickFolderRequest& r) {
  return on_main_loop([r] {
    return run_chooser(new_chooser(r.title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER));
  });
}

Answer save_file(const SaveFileRequest& r) {
  return on_main_loop([r] {
    auto* native = new_chooser(r.title, GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), r.default_name.c_str());
    add_filter(GTK_FILE_CHOOSER(native), r.filter);
    return run_chooser(native);
  });
}

}  // namespace

std::string any_case_pattern(std::string_view extension) {
  std::string out = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    if (lower != upper) {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

GtkFileFilter* new_file_filter(const FileFilter& filter) {
  if (filter.extensions.empty()) return nullptr;
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter.name.c_str());
  for (const auto& ext : filter.extensions) gtk_file_filter_add_pattern(f, any_case_pattern(ext).c_str());
  return f;
}

std::string dialog_start_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && *documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

void install_gtk_dialogs(GtkWindow* parent) {
  g_parent = parent;
  install_dialog_host(DialogHost{&open_file, &pick_folder, &save_file});
}

void close_gtk_dialogs() {
  g_closed = true;
  // Hiding a running chooser ends its run with no answer.
  for (GtkNativeDialog* dialog : std::vector(g_open)) gtk_native_dialog_hide(dialog);
}

void reopen_gtk_dialogs() { g_closed = false; }

}  // namespace ov::host
