// Page zoom with Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl with the wheel.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvane::gtk {
void connect_zoom_keys(GtkWindow* window, WebKitWebView* view);
}
