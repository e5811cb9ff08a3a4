// The app scheme ("host"): answers host://localhost/… from the embedded file table.
#pragma once
#include <webkit2/webkit2.h>

#include "gtk_host.h"

namespace orvane::gtk {
void register_app_scheme(WebKitWebContext* context, GtkHost& host);
}
