// Keeps every window on the app origin: navigations elsewhere are refused, and
// a web address the user followed opens in the system browser instead.
#pragma once
#include <webkit2/webkit2.h>

#include "app_config.h"

namespace orvane::gtk {
void connect_navigation_policy(WebKitWebView* view, const AppConfig& config);
bool is_app_address(const char* uri, const AppConfig& config);
}
