// GTK window and WebKit web view of the application.
#include "shell/host/window.h"

#include <filesystem>
#include <iostream>
#include <libsoup/soup.h>
#include <system_error>

#include "core/log.h"
#include "shell/host/page_scripts.h"
#include "shell/host/rendering.h"
#include "shell/host/startup_trace.h"
#include "storage/folder_entries.h"
#include "storage/private_files.h"

namespace ov::host {
namespace {

// The language the page is told the user reads.
constexpr const char* kPageLanguage = "tr-TR";

// A GLib or WebKit callback's body: nothing may unwind into their C frames,
// so a fault (no memory) is logged and the callback returns. False when it faulted.
template <class Body>
bool contain_callback(Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    log_contained_fault("orvanta_lib", "pencere geri çağrısı iç hatayla bitti");
    return false;
  }
}

// Blocks every load but the asset scheme and inline data, whatever the page
// asks for; compiled at every start into a private temporary folder.
constexpr std::string_view kLockdownRules = R"json([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^orvanta://app/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:orvanta://app/"}, "action": {"type": "ignore-previous-rules"}}
])json";

// WebKit's date pop-up is a calendar in a popover over the web view, modal
// by default: it takes the keyboard at the click that opens it, and the
// digits typed next are lost to it. Left without a grab, the keys go on to
// the field (whose typed value the calendar follows) and a click in the
// calendar still chooses a day.
gboolean date_popup_keeps_the_keyboard(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* container = static_cast<GObject*>(g_value_get_object(&params[0]));
  GObject* child = static_cast<GObject*>(g_value_get_object(&params[1]));
  if (GTK_IS_POPOVER(container) && GTK_IS_CALENDAR(child) &&
      WEBKIT_IS_WEB_VIEW(gtk_popover_get_relative_to(GTK_POPOVER(container))))
    gtk_popover_set_modal(GTK_POPOVER(container), FALSE);
  return TRUE;  // stays for every later pop-up
}

WebKitSettings* locked_down_settings() {
  // DNS prefetching and hyperlink-auditing pings are gone from this WebKit
  // (their switches do nothing but warn); the proxy and the request filter
  // stop whatever would have gone out.
  return WEBKIT_SETTINGS(g_object_new(WEBKIT_TYPE_SETTINGS,
                                      "enable-javascript", TRUE,
                                      "enable-developer-extras", FALSE,
                                      "javascript-can-open-windows-automatically", FALSE,
                                      "allow-file-access-from-file-urls", FALSE,
                                      "allow-universal-access-from-file-urls", FALSE,
                                      "enable-back-forward-navigation-gestures", FALSE,
                                      "hardware-acceleration-policy", acceleration_policy(),
                                      nullptr));
}

}  // namespace

bool is_own_page(std::string_view uri) {
  // Allocates nothing: the policy callbacks that ask it must not throw.
  return uri.starts_with(kAssetOrigin) && (uri.size() == kAssetOrigin.size() || uri[kAssetOrigin.size()] == '/');
}

MainWindow::MainWindow(const AppContext& ctx, const std::filesystem::path& data_dir, BridgeTarget* bridge,
                       std::function<void()> on_close)
    : ctx_(ctx),
      policy_(csp_header_value(ctx.csp)),
      entry_uri_(std::string(kAssetOrigin) + "/" + ctx.window.page),
      on_close_(std::move(on_close)) {
  // Kept between runs: the front end's preferences live in local storage.
  const std::filesystem::path web_data = data_dir / "webview";
  const std::string data_path = (web_data / "data").string();
  const std::string cache_path = (web_data / "cache").string();
  // WebKit would create them readable by every local user.
  (void)create_private_folders(data_path);
  (void)create_private_folders(cache_path);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_path.c_str(), "base-cache-directory", cache_path.c_str(), nullptr);
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(ctx.blackhole_proxy.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);

  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The interface is Turkish whatever the system's locale: WebKit takes the
  // order of the native date fields and the default locale of the page's
  // scripts from this list, and under a C or English locale it would show
  // dates as 12/28/2026.
  const char* const languages[] = {kPageLanguage, nullptr};
  webkit_web_context_set_preferred_languages(web, languages);
  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), &MainWindow::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  content_ = webkit_user_content_manager_new();
  add_page_script(content_, kBridgeScript);
  add_page_script(content_, kDialogScript);
  install_shown_probe(content_);
  if (ctx.freeze_prototype) add_page_script(content_, kFreezePrototypeScript);
  connect_bridge(content_, bridge);

  WebKitSettings* settings = locked_down_settings();
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content_,
                                           "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(web);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&MainWindow::decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&MainWindow::load_changed), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&MainWindow::load_failed), this);
  g_signal_connect_swapped(web_view_, "notify::title", G_CALLBACK(+[](gpointer self) {
                             auto* w = static_cast<MainWindow*>(self);
                             contain_callback([&] { w->follow_title(); });
                           }),
                           this);

  static const gulong date_popups = g_signal_add_emission_hook(
      g_signal_lookup("add", GTK_TYPE_CONTAINER), 0, &date_popup_keeps_the_keyboard, nullptr, nullptr);
  (void)date_popups;

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, ctx.window.title.c_str());
  gtk_window_set_default_size(window_, ctx.window.width, ctx.window.height);
  GdkGeometry hints{};
  hints.min_width = ctx.window.min_width;
  hints.min_height = ctx.window.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, ctx.window.resizable);
  if (ctx.window.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  // Closing is the application's to carry out (withdraw()); the window is
  // not destroyed under the page while the shut-down still waits.
  g_signal_connect_swapped(window_, "delete-event", G_CALLBACK(+[](gpointer self) -> gboolean {
                             auto* w = static_cast<MainWindow*>(self);
                             contain_callback([&] {
                               if (w->on_close_) w->on_close_();
                             });
                             return TRUE;
                           }),
                           this);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](gpointer self) {
                             auto* w = static_cast<MainWindow*>(self);
                             w->window_ = nullptr;
                             w->web_view_ = nullptr;
                             contain_callback([&] {
                               if (w->on_close_) w->on_close_();
                             });
                           }),
                           this);
  gtk_widget_show_all(GTK_WIDGET(window_));

  // The page loads only once the lockdown filter is in place. Its store is a
  // folder of its own, so that a data folder that cannot be laid out never
  // leaves the page unfiltered; it goes again once the filter is loaded.
  GError* failed = nullptr;
  char* folder = g_dir_make_tmp("orvanta-filter-XXXXXX", &failed);
  if (folder) {
    filter_folder_ = folder;
    filter_folder_temporary_ = true;
    g_free(folder);
  } else {
    filter_folder_ = web_data / "filters";
    std::cerr << "orvanta: no temporary folder for the request filter: " << failed->message << "\n";
    g_clear_error(&failed);
  }
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(filter_folder_.c_str());
  GBytes* rules = g_bytes_new_static(kLockdownRules.data(), kLockdownRules.size());
  webkit_user_content_filter_store_save(store, "lockdown", rules, nullptr, &MainWindow::filter_saved, this);
  g_bytes_unref(rules);
  g_object_unref(store);
}

void MainWindow::filter_saved(GObject* store, GAsyncResult* result, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // The page loads after this whatever happens here.
  contain_callback([&] { w->install_filter(store, result); });
  w->filter_done_ = true;
  w->load_entry_page();
}

void MainWindow::install_filter(GObject* store, GAsyncResult* result) {
  MainWindow* w = this;
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (filter) {
    webkit_user_content_manager_add_filter(w->content_, filter);
    webkit_user_content_filter_unref(filter);
    w->filter_installed_ = true;
  } else {
    // The policy, the navigation check and the proxy still keep the page in.
    std::cerr << "orvanta: request filter unavailable: " << (error ? error->message : "unknown error") << "\n";
    g_clear_error(&error);
  }
  // The loaded filter keeps its compiled rules open; the file itself is no longer needed.
  if (w->filter_folder_temporary_) remove_tree(w->filter_folder_);
}

void MainWindow::load_entry_page() {
  // Closed before the page began: no web process is started for a window
  // that is already gone.
  if (withdrawn_ || page_requested_ || !web_view_) return;
  page_requested_ = true;
  trace_mark("load");
  webkit_web_view_load_uri(web_view_, entry_uri_.c_str());
}

void MainWindow::follow_title() {
  if (!window_ || !web_view_) return;
  const char* title = webkit_web_view_get_title(web_view_);
  gtk_window_set_title(window_, title && *title ? title : ctx_.window.title.c_str());
}

void MainWindow::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // A request that fails inside (no memory) is answered as not found.
  if (!contain_callback([&] { w->serve_asset(request); })) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset not served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

void MainWindow::serve_asset(WebKitURISchemeRequest* request) {
  MainWindow* w = this;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedAsset> served;
  if (uri && is_own_page(uri)) served = w->ctx_.assets.serve(webkit_uri_scheme_request_get_path(request), w->policy_);
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes are static data of the executable: nothing to copy or free.
  GInputStream* stream = g_memory_input_stream_new_from_data(served->bytes.data(),
                                                             static_cast<gssize>(served->bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->bytes.size()));
  const std::string mime(served->mime_type);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (served->content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", served->content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

gboolean MainWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_own_page(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);  // one window, always
      return TRUE;
    default:
      return FALSE;
  }
}

void MainWindow::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  contain_callback([&] {
    if (event == WEBKIT_LOAD_COMMITTED) trace_mark("committed");
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_own_page(uri)) w->report_loaded(true, {});
  });
}

gboolean MainWindow::load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  contain_callback([&] {
    std::string text = std::string(uri ? uri : "") + ": " + (error ? error->message : "load failed");
    w->report_loaded(false, text);
  });
  return FALSE;
}

void MainWindow::report_loaded(bool ok, const std::string& error) {
  if (load_reported_) return;
  load_reported_ = true;
  if (loaded_) loaded_(ok, error);
}

void MainWindow::bring_forward() {
  if (!window_ || withdrawn_) return;
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

void MainWindow::withdraw() {
  if (withdrawn_) return;
  withdrawn_ = true;
  if (!window_) return;
  placed_ = gtk_widget_get_visible(GTK_WIDGET(window_));
  if (placed_) gtk_window_get_position(window_, &x_, &y_);
  gtk_widget_hide(GTK_WIDGET(window_));
  // Sent now rather than at the loop's next turn, which a busy turn could delay.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_)));
}

void MainWindow::show_again() {
  if (!withdrawn_) return;
  withdrawn_ = false;
  if (!window_) return;
  if (placed_) gtk_window_move(window_, x_, y_);
  gtk_widget_show(GTK_WIDGET(window_));
  // Closed before the page began to load: it loads now.
  if (filter_done_) load_entry_page();
}

}  // namespace ov::host
