// Test-only WebDriver automation (ORVANE_AUTOMATION=1): WebKitWebDriver sessions
// for the application name "orvane" drive the main window's web view.
#pragma once
#include <webkit2/webkit2.h>

#include "gtk_host.h"

namespace orvane::gtk {
void enable_automation(WebKitWebContext* context, GtkHost& host);
}
