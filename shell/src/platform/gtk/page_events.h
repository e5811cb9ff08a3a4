// Host events into a page: host://drag-drop and the like reach the bridge's
// event listeners, with the name and the payload JSON-encoded.
#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::gtk {

// Main thread only.
void emit_to_page(WebKitWebView* view, std::string_view event, const nlohmann::json& payload);

}  // namespace orvane::gtk
