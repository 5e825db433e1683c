// orvanta: the desktop application. Builds the application context, holds
// the process to one instance per data folder, shows window "main" with the
// embedded front end while start-up runs beside it, and closes the database
// on exit, with the window already off the screen.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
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

struct Running {
  MainWindow* window = nullptr;
  SingleInstance* guard = nullptr;
  Selftest* selftest = nullptr;
  std::function<void()> close;  // the one way the application ends
};

// Start-up on a thread of its own, so that the web process starts and the
// page loads while the database opens, migrates and checks. The page's calls
// wait in the bridge until the result is back on the main loop.
class Startup {
 public:
  // `hold` delays start-up (only the self-test asks for it); `close` ends
  // the application when start-up fails.
  Startup(StartupOptions options, BridgeTarget& bridge, std::chrono::milliseconds hold, std::function<void()> close)
      : options_(std::move(options)), bridge_(bridge), close_(std::move(close)) {
    thread_ = std::thread([this, hold] {
      pthread_setname_np(pthread_self(), "baslangic");
      std::this_thread::sleep_for(hold);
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

 private:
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
  std::thread thread_;
};

gboolean on_second_start(gint, GIOCondition, gpointer data) {
  auto* r = static_cast<Running*>(data);
  if (r->guard->take_requests() > 0) {
    selftest_focus_seen(*r->selftest);
    if (r->window) r->window->bring_forward();
  }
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
  Running running{nullptr, guard ? &*guard : nullptr, &selftest, {}};
  auto close = [&running] { running.close(); };
  // Start-up first, so that its database work overlaps the whole creation of
  // the window and the start of the web process.
  Startup startup(options, bridge, selftest.startup_delay, close);

  // The exit event: waits for start-up if the window closed first, lets the
  // commands already dispatched finish (a write the user sent before closing
  // is not answered database_closed), stops the backup thread, waits for a
  // command that holds the database, closes it and writes the last log lines.
  Closing closing(
      [&startup, &dispatcher] {
        StartedApp* app = startup.wait();
        dispatcher.drain();
        if (app) shut_down(*app);
      },
      [] { gtk_main_quit(); });

  MainWindow window(ctx, *dir, &bridge, close);
  running.window = &window;
  running.close = [&] {
    if (closing.begun()) return;
    // Off the screen first: the shut-down may wait many seconds for an
    // import or a restore, and the process ends only when it has.
    close_bridge(bridge);
    close_gtk_dialogs();
    window.withdraw();
    closing.begin();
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
