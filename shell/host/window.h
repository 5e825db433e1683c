// The window "main" and its web view: the asset scheme, the navigation and
// request lockdown, the page scripts, the persistent website data and the
// bridge.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/app_context.h"
#include "shell/host/bridge.h"

namespace ov::host {

class MainWindow {
 public:
  // Builds the window and starts loading the entry page; website data lives
  // under `data_dir`. `on_close` runs when the user closes the window (the
  // window itself stays until withdraw()) or when it is destroyed.
  MainWindow(const AppContext& ctx, const std::filesystem::path& data_dir, BridgeTarget* bridge,
             std::function<void()> on_close);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Brings the window back from the minimized state, then gives it the focus;
  // nothing while it is withdrawn.
  void bring_forward();
  // Takes the window off the screen at once: the application is closing,
  // and a window that no longer answers must not stay in view.
  void withdraw();
  // The close was called off: the window comes back where it was, with its
  // page as it is now.
  void show_again();
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  // Whether the request filter is in force (known once the page loads).
  bool filter_installed() const { return filter_installed_; }
  // Called once when the entry page has finished loading (or failed to).
  void on_loaded(std::function<void(bool ok, const std::string& error)> fn) { loaded_ = std::move(fn); }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self);
  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void filter_saved(GObject* store, GAsyncResult* result, gpointer self);
  // The bodies of serve and filter_saved, which contain what they throw.
  void serve_asset(WebKitURISchemeRequest* request);
  void install_filter(GObject* store, GAsyncResult* result);
  void load_entry_page();
  // The native title follows the page's: the product name while it has none.
  void follow_title();
  void report_loaded(bool ok, const std::string& error);

  const AppContext& ctx_;
  std::string policy_;
  std::string entry_uri_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::function<void()> on_close_;
  bool withdrawn_ = false;
  bool placed_ = false;  // whether the place below was taken when it was withdrawn
  int x_ = 0;
  int y_ = 0;
  bool filter_done_ = false;  // the lockdown filter is in place, or known to be unavailable
  bool page_requested_ = false;
  std::function<void(bool, const std::string&)> loaded_;
  bool load_reported_ = false;
  std::filesystem::path filter_folder_;
  bool filter_folder_temporary_ = false;
  bool filter_installed_ = false;
};

// Whether a navigation may go to `uri`: the asset scheme's own origin only.
bool is_own_page(std::string_view uri);

}  // namespace ov::host
