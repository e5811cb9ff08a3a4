// decide-policy handler. Frames may also show about:blank and about:srcdoc;
// a file dropped on the view (a file:// navigation) never replaces the page.
#include "navigation_policy.h"

#include <string>
#include <string_view>

#include "bridge_services.h"
#include "system_open.h"

namespace orvane::gtk {

namespace {

bool is_web_address(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& config = *static_cast<const AppConfig*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view address = uri ? uri : "";
  const bool same_view = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
  if (same_view && (is_app_address(uri, config) || address == "about:blank" || address == "about:srcdoc")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (is_web_address(address) && webkit_navigation_action_is_user_gesture(action)) open_in_system(std::string(address));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

bool is_app_address(const char* uri, const AppConfig& config) {
  return uri && page_kind(uri, config.app_origin()) == PageKind::local;
}

void connect_navigation_policy(WebKitWebView* view, const AppConfig& config) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<AppConfig*>(&config));
}

}  // namespace orvane::gtk
