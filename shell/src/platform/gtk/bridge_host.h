// The GTK side of the page's bridge: answers the dialog and window operations
// on the main thread, turns file drops into host://drag-drop events, and sends
// host events into pages (name and payload JSON-encoded). Bridge requests
// arrive from the request workers through answer_bridge_request.
#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

#include <nlohmann/json.hpp>

#include "gtk_host.h"
#include "invoke.h"

namespace orvane::gtk {

class HostWindow;

// Runs on a request worker: grant check and service, or the host's commands.
InvokeResult answer_bridge_request(GtkHost& host, const InvokeRequest& request);

// Connects what the bridge needs on a new window: drop events, full-screen state.
void connect_bridge_events(HostWindow& window);

// Main thread only.
void emit_to_page(WebKitWebView* view, std::string_view event, const nlohmann::json& payload);

}  // namespace orvane::gtk
