// Handing work to the GTK main loop from any thread. GLib's own
// g_main_context_invoke runs the function in the calling thread whenever the
// main context happens to be free at that moment (before the loop runs, and
// between two of its iterations), which for a worker thread means GTK or
// WebKit called off the main thread; this queues it instead.
#pragma once

#include <glib.h>

#include <utility>

#include "core/log.h"

namespace ov::host {

namespace detail {

template <typename Fn>
void run_main_loop_job(Fn& fn) noexcept {
  try {
    fn();
  } catch (...) {
    log_contained_fault("orvanta_lib", "ana döngü işi iç hatayla bitti");
  }
}

}  // namespace detail

// Runs `fn` at once when the calling thread is the one running the main loop
// now, else queues it there (queueing needs memory: that failure is the
// caller's). Nothing `fn` throws unwinds into GLib: the fault is logged and
// the loop goes on.
template <typename Fn>
void run_on_main_loop(Fn fn) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    detail::run_main_loop_job(fn);
    return;
  }
  auto* heap = new Fn(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        detail::run_main_loop_job(*static_cast<Fn*>(data));
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<Fn*>(data); });
  g_source_attach(source, main);
  g_source_unref(source);
}

}  // namespace ov::host
