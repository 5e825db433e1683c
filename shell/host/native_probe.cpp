// What the date pop-up and the file dialogs show, for the tests.
#include "shell/host/native_probe.h"

#include <cairo-pdf.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/log.h"

namespace ov::host {
namespace {

std::string g_folder;
int g_probed = 0;

// The line, with the widget's place on the screen for a test to click in it.
void report(GtkWidget* widget, const char* kind, const std::string& path, bool written) {
  int x = 0;
  int y = 0;
  if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_get_origin(window, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) {
    x += a.x;
    y += a.y;
  }
  std::printf("SELFTEST native %s %s %d %d %d %d\n", kind, written ? path.c_str() : "(not-written)", x, y, a.width,
              a.height);
  std::fflush(stdout);
}

// Draws `widget` as it is now; the PDF keeps the text it shows.
void draw(GtkWidget* widget, const char* kind) {
  // Laid out first, as the next frame would: a widget that asked for a new
  // size is not drawn before.
  if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_CONTAINER(top))
    gtk_container_check_resize(GTK_CONTAINER(top));
  const std::string path = g_folder + "/" + kind + "-" + std::to_string(++g_probed) + ".pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), gtk_widget_get_allocated_width(widget),
                                                      gtk_widget_get_allocated_height(widget));
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  report(widget, kind, path, written);
}

void gather_labels(GtkWidget* widget, std::ofstream& out) {
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_LABEL(widget)) out << gtk_label_get_text(GTK_LABEL(widget)) << "\n";
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
      gather_labels(child, *static_cast<std::ofstream*>(data));
    }, &out);
}

// Writes the labels on show in `widget`, one a line.
void write_labels(GtkWidget* widget, const char* kind) {
  const std::string path = g_folder + "/" + kind + "-" + std::to_string(++g_probed) + ".txt";
  std::ofstream out(path);
  gather_labels(widget, out);
  out.close();
  report(widget, kind, path, static_cast<bool>(out));
}

struct Probe {
  const char* kind;
  void (*write)(GtkWidget*, const char* kind);
};

const Probe* probe_of(GtkWidget* widget) {
  static constexpr Probe calendar{"date-popup", &draw};
  static constexpr Probe dialog{"file-dialog", &write_labels};
  if (GTK_IS_CALENDAR(widget)) return &calendar;
  if (GTK_IS_FILE_CHOOSER_DIALOG(widget)) return &dialog;
  return nullptr;
}

// After its first drawing on the screen the widget has its size and content.
gboolean drawn_once(GtkWidget* widget, cairo_t*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&drawn_once), nullptr);
  g_object_ref(widget);
  g_idle_add([](gpointer data) -> gboolean {
    auto* w = static_cast<GtkWidget*>(data);
    try {
      if (const Probe* probe = probe_of(w); probe && gtk_widget_get_mapped(w)) probe->write(w, probe->kind);
    } catch (...) {
      log_contained_fault("orvanta_lib", "pencere geri çağrısı iç hatayla bitti");
    }
    g_object_unref(w);
    return G_SOURCE_REMOVE;
  }, widget);
  return FALSE;
}

gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
  if (probe_of(widget)) g_signal_connect_after(widget, "draw", G_CALLBACK(&drawn_once), nullptr);
  return TRUE;  // stays for every later one
}

}  // namespace

void probe_native_parts_from_environment() {
  const char* folder = std::getenv("ORVANTA_SELFTEST_NATIVE");
  if (!folder || !*folder || !g_folder.empty()) return;
  g_folder = folder;
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &on_map, nullptr, nullptr);
}

}  // namespace ov::host
