// decide-policy handler. A navigation action does not tell which frame asks,
// so actions are judged for any frame; the response of a frame's document
// tells, and there the main frame must be on the window's own page. The page
// address is the one configured, or the engine's own spelling of it: the
// address of the view's first navigation, which is the host's own load.
#include "navigation_policy.h"

#include <string>
#include <string_view>

#include "bridge_services.h"
#include "host_window.h"
#include "navigation_rules.h"
#include "system_open.h"

namespace orvane::gtk {

namespace {

bool is_own_document(HostWindow& w, std::string_view address) {
  return same_document(address, w.page_address()) || same_document(address, w.engine_address());
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& w = *static_cast<HostWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const std::string_view address = uri ? uri : "";
    const bool main = webkit_response_policy_decision_is_main_frame_main_resource(response);
    const bool allowed = main ? is_own_document(w, address)
                              : may_show_document(address, false, w.page_address(), w.host().app.context().config.app_origin());
    if (allowed) return FALSE;  // the default decision
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view address = uri ? uri : "";
  const bool same_view = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
  if (same_view && w.engine_address().empty()) {
    w.set_engine_address(std::string(address));
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  NavigationVerdict verdict = frame_navigation(address, w.page_address());
  if (verdict != NavigationVerdict::load && is_own_document(w, address)) verdict = NavigationVerdict::load;
  if (same_view && verdict == NavigationVerdict::load) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (verdict == NavigationVerdict::open_outside && webkit_navigation_action_is_user_gesture(action))
    open_in_system(std::string(address));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

bool is_app_address(const char* uri, const AppConfig& config) {
  return uri && page_kind(uri, config.app_origin()) == PageKind::local;
}

void connect_navigation_policy(HostWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
}

}  // namespace orvane::gtk
