// The one web context of the host: persistent website data, the app scheme,
// the sandbox and, for tests, WebDriver automation. While a window's page
// loads, the engine's memory cache is on, so that the files it fetched ahead of
// the parser are the ones the parser uses (each file is served once); once no
// page is loading, the cache is off again (its memory given back).
#pragma once
#include <webkit2/webkit2.h>

#include "gobject_ptr.h"
#include "gtk_host.h"

namespace orvane::gtk {
WebKitWebContext* make_web_context(GtkHost& host);  // a new reference
void page_load_started(GtkHost& host);
void page_load_ended(GtkHost& host);
}
