// Window creation: the web view gets its own content manager (bridge scripts and
// request channel), the navigation policy, and the zoom keys where configured;
// it then loads the configured page from the app origin.
#include "host_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include "bridge_channel.h"
#include "bridge_host.h"
#include "gobject_ptr.h"
#include "navigation_policy.h"
#include "zoom_keys.h"

namespace orvane::gtk {

namespace {

void apply_icon(GtkWindow* window, const WindowIcon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, pixbuf.get());
}

WebKitSettings* make_settings() {
  return webkit_settings_new_with_settings("javascript-can-access-clipboard", TRUE,
                                           "enable-write-console-messages-to-stdout", FALSE, nullptr);
}

}  // namespace

HostWindow::HostWindow(GtkHost& host, const WindowConfig& config)
    : host_(host), config_(config), page_address_(host.app.context().config.app_origin() + "/" + config.page) {
  const AppConfig& app = host.app.context().config;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(window(), config.title.c_str());
  gtk_window_set_default_size(window(), config.width, config.height);
  gtk_window_set_position(window(), config.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(window(), config.resizable);
  gtk_window_set_decorated(window(), config.decorations);
  gtk_window_set_deletable(window(), config.closable);
  gtk_window_set_keep_above(window(), config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window(), config.skip_taskbar);
  apply_icon(window(), app.icon);

  GObjectPtr<WebKitUserContentManager> content(make_content_manager(host, config.label));
  GObjectPtr<WebKitSettings> settings(make_settings());
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.context, "user-content-manager",
                                       content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                       host.automation, nullptr));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  connect_navigation_policy(*this);
  connect_bridge_events(*this);
  if (config.zoom_keys) connect_zoom_keys(window(), view_);

  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_close_requested), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  if (host.exit_on_load) g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  webkit_web_view_load_uri(view_, page_address_.c_str());
  if (config.visible) gtk_widget_show_all(window_);
  if (config.maximized) gtk_window_maximize(window());
}

HostWindow::~HostWindow() {
  if (close_question_) {
    g_cancellable_cancel(close_question_);
    g_clear_object(&close_question_);
  }
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

void HostWindow::set_title(const std::string& title) { gtk_window_set_title(window(), title.c_str()); }

void HostWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  w->window_ = nullptr;
  w->host_.window_destroyed(w->config_.label);  // deletes w
}

void HostWindow::on_close_requested(WebKitWebView*, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  if (w->window_) gtk_widget_destroy(w->window_);
}

// The close button: the page is asked first (its document may be modified);
// the window closes when the page agrees, or has no bridge to answer with.
gboolean HostWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<HostWindow*>(self);
  if (w->close_question_) return TRUE;
  w->close_question_ = g_cancellable_new();
  // A function body: the page may answer with a promise (its own question), which is awaited.
  constexpr const char* kAsk =
      "const host = window.__HOST__; return host && host.__mayClose ? host.__mayClose() : true;";
  webkit_web_view_call_async_javascript_function(w->view_, kAsk, -1, nullptr, nullptr, nullptr, w->close_question_,
                                                 on_close_answer, w);
  return TRUE;  // stays open until the page answers
}

void HostWindow::on_close_answer(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const bool failed = !value;
  g_clear_error(&error);
  if (cancelled) return;  // the window went first; `self` is gone
  auto* w = static_cast<HostWindow*>(self);
  g_clear_object(&w->close_question_);
  if (!w->window_) return;
  const bool close = failed || !jsc_value_is_boolean(value.get()) || jsc_value_to_boolean(value.get());
  if (close) gtk_widget_destroy(w->window_);
}

void HostWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) _exit(0);  // start-up benchmark: the page has loaded
}

}  // namespace orvane::gtk
