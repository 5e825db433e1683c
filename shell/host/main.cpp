// orvanta: the desktop application. Builds the application context, holds
// the process to one instance per data folder, shows window "main" with the
// embedded front end while start-up runs beside it, and closes the database
// on exit, with the window already off the screen.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "core/log.h"
#include "shell/app/startup.h"
#include "shell/app_context.h"
#include "shell/host/bridge.h"
#include "shell/host/closing.h"
#include "shell/host/selftest.h"
#include "shell/host/dialogs_gtk.h"
#include "shell/host/main_loop.h"
#include "shell/host/startup_trace.h"
#include "shell/host/window.h"
#include "shell/logging/daily_log.h"
#include "shell/process_language.h"
#include "shell/single_instance.h"

namespace ov::host {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextBuild {
  std::optional<AppContext> context;
  std::string panic;  // what escaped the builder, if anything did
};

// The context is built on a thread of its own with a large stack, and the
// caller waits for it; a failure there ends the process with 101.
AppContext build_context_on_own_thread() {
  ContextBuild build;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  auto body = [](void* data) -> void* {
    auto* b = static_cast<ContextBuild*>(data);
    pthread_setname_np(pthread_self(), "app-context");
    try {
      b->context.emplace(build_app_context(EmbeddedAssets(embedded::frontend_files())));
    } catch (...) {
      // Nothing may leave a thread's body; without memory for the text the
      // failure is still reported, without it.
      try {
        b->panic = current_exception_text();
      } catch (...) {
      }
    }
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &build) != 0) {
    // No thread to be had (no memory for its stack): a start that fails, not an abort.
    std::fputs("Orvanta başlatılamadı: unable to create thread with 8MiB stack\n", stderr);
    std::exit(1);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::cerr << "the generated context panicked during creation: " << build.panic << "\n";
    std::exit(101);
  }
  return std::move(*build.context);
}

// Builds the toolkit; the failure path leaves the data folder untouched.
bool init_toolkit(int& argc, char**& argv) {
  // The locale is the process's own to set: the toolkit's would undo it.
  gtk_disable_setlocale();
  use_turkish_for_own_parts();
  GError* error = nullptr;
  if (gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) return true;
  std::string text;
  if (error) {
    text = error->message;
    g_error_free(error);
  } else {
    const char* display = std::getenv("DISPLAY");
    text = std::string("cannot open display: ") + (display ? display : "");
  }
  log_error("orvanta_lib", "uygulama başlatılamadı", {{"error", text}});
  std::cerr << "Orvanta başlatılamadı: " << text << "\n";
  return false;
}

// The end of a start that found the running instance closing and waited in
// vain for it: a start from the desktop has no terminal to show the line on
// the standard error stream.
void show_still_closing() {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s",
                                             "Orvanta açılamadı");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           "Önceki oturum hâlâ kapanıyor. Biraz sonra yeniden açın.");
  gtk_window_set_title(GTK_WINDOW(dialog), "Orvanta");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The second starts that were told the window cannot come back.
class TurnedAway {
 public:
  void note() {
    std::lock_guard lock(mutex_);
    ++count_;
    seen_.notify_all();
  }
  // Waits for one, at most `limit`.
  void wait_for_one(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    seen_.wait_for(lock, limit, [&] { return count_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable seen_;
  int count_ = 0;
};

struct Running {
  SingleInstance* guard = nullptr;
  Selftest* selftest = nullptr;
  std::function<void()> close;  // the one way the application ends
  // The program was started again: the window in front of the user, or
  // false when it cannot be any more (the database has begun to close).
  std::function<bool()> bring_back;
  TurnedAway turned_away;
};

// Start-up on a thread of its own, so that the web process starts and the
// page loads while the database opens, migrates and checks. The page's calls
// wait in the bridge until the result is back on the main loop.
class Startup {
 public:
  // `hold` keeps start-up waiting for the page's first call, at most that
  // long (only the self-test asks for it); `close` ends the application when
  // start-up fails.
  Startup(StartupOptions options, BridgeTarget& bridge, std::chrono::milliseconds hold, std::function<void()> close)
      : options_(std::move(options)), bridge_(bridge), close_(std::move(close)) {
    if (hold.count() > 0) bridge_.first_call = [this] { page_called(); };
    thread_ = std::thread([this, hold] {
      pthread_setname_np(pthread_self(), "baslangic");
      if (hold.count() > 0) {
        std::unique_lock lock(hold_mutex_);
        page_called_cv_.wait_for(lock, hold, [this] { return page_called_; });
      }
      // Start-up contains its own faults; what is left to fail here is
      // memory for handing the result over, which is tried until it is there:
      // the page's calls wait for it.
      try {
        result_ = setup_application(options_);
      } catch (...) {
        log_contained_fault("orvanta_lib", "uygulama başlatılamadı");
      }
      trace_mark("started");
      for (;;) {
        try {
          run_on_main_loop([this] { finished(this); });
          return;
        } catch (...) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  }
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;
  ~Startup() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits for start-up to end (the window may close first); the started
  // application, or none when start-up failed.
  StartedApp* wait() {
    if (thread_.joinable()) thread_.join();
    return result_ && *result_ ? &**result_ : nullptr;
  }
  int exit_code() const { return failed_ ? 1 : 0; }
  // On the main loop: start-up has ended in failure, and the application with it.
  bool failed() const { return failed_; }

 private:
  void page_called() {
    std::lock_guard lock(hold_mutex_);
    page_called_ = true;
    page_called_cv_.notify_all();
  }

  static gboolean finished(gpointer self) {
    auto* s = static_cast<Startup*>(self);
    if (!s->result_) {
      std::cerr << "orvanta: start-up failed\n";
      s->failed_ = true;
      gtk_main_quit();
    } else if (*s->result_) {
      open_bridge(s->bridge_, *(*s->result_)->state);
    } else {
      std::cerr << "orvanta: start-up failed: " << s->result_->error().one_line() << "\n";
      s->failed_ = true;
      s->close_();
    }
    return G_SOURCE_REMOVE;
  }

  StartupOptions options_;
  BridgeTarget& bridge_;
  std::function<void()> close_;
  std::optional<Result<StartedApp>> result_;
  bool failed_ = false;
  std::mutex hold_mutex_;
  std::condition_variable page_called_cv_;
  bool page_called_ = false;
  std::thread thread_;
};

gboolean on_second_start(gint, GIOCondition, gpointer data) {
  auto* r = static_cast<Running*>(data);
  r->guard->take_requests([r] {
    selftest_focus_seen(*r->selftest);
    const bool shown = r->bring_back && r->bring_back();
    if (!shown) r->turned_away.note();
    return shown;
  });
  return G_SOURCE_CONTINUE;
}

gboolean on_signal(gpointer data) {
  try {
    static_cast<Running*>(data)->close();  // the same exit path as closing the window
  } catch (...) {
    log_contained_fault("orvanta_lib", "kapanış iç hatayla bitti");
  }
  return G_SOURCE_CONTINUE;
}

int run(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  trace_mark("main");
  if (!init_toolkit(argc, argv)) return 1;

  StartupOptions options;
  auto dir = choose_data_folder(options);
  if (!dir) {
    std::cerr << "orvanta: start-up failed: " << dir.error().one_line() << "\n";
    return 1;
  }
  std::optional<SingleInstance> guard;
  auto acquired = SingleInstance::acquire(single_instance_folder(*dir), single_instance_name(*dir));
  if (!acquired && acquired.error().code == "single_instance_busy") {
    // The running one closes and has not let go of the data folder in all
    // that time: starting beside it would open its database twice.
    std::cerr << "Orvanta başlatılamadı: önceki oturum hâlâ kapanıyor; biraz sonra yeniden açın\n";
    show_still_closing();
    return 1;
  }
  if (!acquired) {
    std::cerr << "orvanta: single-instance guard unavailable: " << acquired.error().one_line() << "\n";
  } else if (acquired->role() == SingleInstance::Role::Secondary) {
    return 0;  // the running instance brings its window forward
  } else {
    guard.emplace(std::move(*acquired));
  }

  const AppContext ctx = build_context_on_own_thread();

  options.version = ctx.version;
  options.start_logging = [](const std::filesystem::path& logs) { return ov::start_logging(logs); };

  CommandRegistry registry;
  register_all_commands(registry);
  TaskPool pool(4);
  Dispatcher dispatcher(registry, pool);
  BridgeTarget bridge;
  bridge.dispatcher = &dispatcher;
  bridge.permissions = ctx.permissions;
  bridge.window_label = ctx.window.label;
  Selftest selftest = selftest_from_environment();
  Running running;
  running.guard = guard ? &*guard : nullptr;
  running.selftest = &selftest;
  auto close = [&running] { running.close(); };
  // Start-up first, so that its database work overlaps the whole creation of
  // the window and the start of the web process.
  Startup startup(options, bridge, selftest.startup_delay, close);

  // The exit event: waits for start-up if the window closed first, lets the
  // commands already dispatched and a pass of the automatic backup finish (a
  // write the user sent before closing is not answered database_closed),
  // then stops the backup thread, closes the database and writes the last
  // log lines. Until the waiting is over the close can still be called off.
  StartedApp* started = nullptr;
  Closing closing(
      [&startup, &dispatcher, &started] {
        started = startup.wait();
        dispatcher.drain();
        while (started && started->state->writing_auto_backup.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      },
      [&started, &selftest, &running] {
        if (selftest.hold_close) {
          selftest_closing_held(selftest);
          running.turned_away.wait_for_one(std::chrono::seconds(60));
        }
        if (started) shut_down(*started);
      },
      [] { gtk_main_quit(); });

  MainWindow window(ctx, *dir, &bridge, close);
  running.close = [&] {
    if (closing.closing()) return;
    // Off the screen first: the shut-down may wait many seconds for an
    // import or a restore, and the process ends only when it has.
    close_bridge(bridge);
    close_gtk_dialogs();
    window.withdraw();
    closing.begin();
  };
  running.bring_back = [&] {
    if (closing.closing()) {
      // Started again while it closed: the work goes on in a window that
      // comes back as it was, and closing it later closes as ever. A failed
      // start-up has nothing to come back to.
      if (startup.failed() || !closing.call_off()) return false;
      reopen_bridge(bridge);
      reopen_gtk_dialogs();
      window.show_again();
    }
    window.bring_forward();
    return true;
  };
  install_gtk_dialogs(window.window());
  start_selftest(selftest, window, close);
  trace_mark("window");

  if (guard && guard->listen_fd() >= 0) g_unix_fd_add(guard->listen_fd(), G_IO_IN, on_second_start, &running);
  g_unix_signal_add(SIGINT, on_signal, &running);
  g_unix_signal_add(SIGTERM, on_signal, &running);

  gtk_main();

  closing.finish();
  std::fflush(stdout);
  std::fflush(stderr);
  // The web processes end with the process; nothing of the system needs to
  // run after the close.
  guard.reset();
  _exit(startup.exit_code() != 0 ? startup.exit_code() : selftest.exit_code);
}

}  // namespace
}  // namespace ov::host

int main(int argc, char** argv) {
  // A fault while the application is built or run (no memory for it) ends
  // it as a failure to start does, never by an abort.
  try {
    return ov::host::run(argc, argv);
  } catch (...) {
    ov::log_contained_fault("orvanta_lib", "uygulama başlatılamadı");
    std::cerr << "Orvanta başlatılamadı: " << ov::current_exception_text() << "\n";
    return 1;
  }
}
