// Keeps every window on the application page it was opened on (rules:
// navigation_rules.h): other navigations are refused, and a web address the
// user followed opens in the system browser instead.
#pragma once
#include <webkit2/webkit2.h>

#include "app_config.h"

namespace orvane::gtk {

class HostWindow;

void connect_navigation_policy(HostWindow& window);
bool is_app_address(const char* uri, const AppConfig& config);

}  // namespace orvane::gtk
