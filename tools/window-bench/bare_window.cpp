// orvanta-bare-window: the floor the window benchmark measures against. A
// plain GTK window with a WebKitGTK web view that loads the same embedded
// front end through the same custom scheme and bridge script as the
// application, and answers every call from a file of fixed replies instead
// of a back end: no database, no start-up, no lockdown. It composites as the
// application does (shell/host/rendering.h).
//   ORVANTA_BENCH_REPLIES  a JSON object: command name -> the reply envelope
//                          text the application's bridge would settle with
//   ORVANTA_BENCH_TRACE    as for the application (see shell/host/startup_trace.h)
// Runs until SIGTERM or SIGINT, or until the window is closed.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "shell/app_context.h"
#include "shell/assets.h"
#include "shell/host/page_scripts.h"
#include "shell/host/rendering.h"
#include "shell/host/startup_trace.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace {

struct Bare {
  ov::EmbeddedAssets assets{ov::embedded::frontend_files()};
  std::map<std::string, std::string, std::less<>> replies;  // name -> envelope text
};

std::map<std::string, std::string, std::less<>> read_replies(const char* path) {
  std::map<std::string, std::string, std::less<>> out;
  if (!path || !*path) return out;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = ov::json::parse(text.str());
  if (!parsed || !parsed->is_object()) {
    std::cerr << "orvanta-bare-window: " << path << " holds no JSON object\n";
    std::exit(2);
  }
  for (const auto& [name, value] : parsed->members()) {
    if (value.is_string()) out.emplace(name, value.as_string());
  }
  return out;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  auto served = bare->assets.serve(webkit_uri_scheme_request_get_path(request), "");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream =
      g_memory_input_stream_new_from_data(served->bytes.data(), static_cast<gssize>(served->bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->bytes.size()));
  const std::string mime(served->mime_type);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  char* raw = jsc_value_to_string(value);
  auto parsed = ov::json::parse(raw ? raw : "");
  g_free(raw);
  std::string name;
  if (parsed && parsed->is_object())
    if (const ov::json::Value* n = parsed->find("name"); n && n->is_string()) name = n->as_string();
  ov::host::trace_call(name);
  std::string envelope;
  if (auto found = bare->replies.find(name); found != bare->replies.end()) {
    envelope = found->second;
  } else {
    envelope = "{\"ok\":false,\"error\":";
    ov::json::append_quoted(envelope, "no fixed reply for " + name);
    envelope += "}";
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), envelope.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  ov::host::trace_reply(name, envelope);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  ov::host::trace_mark("main");
  gtk_init(&argc, &argv);
  static Bare bare;
  bare.replies = read_replies(std::getenv("ORVANTA_BENCH_REPLIES"));

  WebKitWebContext* web = webkit_web_context_new();
  const std::string scheme(ov::kAssetScheme);
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), serve, &bare, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  ov::host::add_page_script(content, ov::host::kBridgeScript);
  ov::host::install_shown_probe(content);
  const std::string channel(ov::host::kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(), G_CALLBACK(on_message), &bare);

  // The same compositing as the application's, so that the floor is like for like.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, ov::host::acceleration_policy());
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "settings", settings, nullptr));
  g_object_unref(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  ov::host::trace_mark("window");
  const std::string entry = std::string(ov::kAssetOrigin) + "/index.html";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), entry.c_str());
  ov::host::trace_mark("load");
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) ov::host::trace_mark("committed");
                   }),
                   nullptr);

  auto quit = [](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, nullptr);
  g_unix_signal_add(SIGINT, quit, nullptr);
  gtk_main();
  return 0;
}
