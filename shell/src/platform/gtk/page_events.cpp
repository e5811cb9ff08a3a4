// Script text is built only from JSON-encoded values (invalid UTF-8 replaced).
#include "page_events.h"

#include <string>

namespace orvane::gtk {

void emit_to_page(WebKitWebView* view, std::string_view event, const nlohmann::json& payload) {
  using json = nlohmann::json;
  const auto encode = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  const std::string script = "window.__HOST__&&window.__HOST__.__event(" + encode(json(std::string(event))) + "," +
                             encode(payload) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::gtk
