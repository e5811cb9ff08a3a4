// automation-started names the application on the session; create-web-view
// answers with the window opened at start.
#include "automation.h"

#include "host_window.h"

namespace orvane::gtk {

namespace {

constexpr const char* kAutomationName = "orvane";

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  const auto& windows = host.app.context().config.windows;
  HostWindow* w = windows.empty() ? nullptr : host.find_window(windows.front().label);
  return w ? w->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationName);
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(WebKitWebContext* context, GtkHost& host) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &host);
}

}  // namespace orvane::gtk
