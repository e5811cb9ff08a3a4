// The one web context of the host: persistent website data, the app scheme,
// the sandbox and, for tests, WebDriver automation.
#pragma once
#include <webkit2/webkit2.h>

#include "gobject_ptr.h"
#include "gtk_host.h"

namespace orvane::gtk {
WebKitWebContext* make_web_context(GtkHost& host);  // a new reference
}
