// One request of a page to the host (a command name with named JSON arguments)
// and its answer: one JSON value or one error text.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvane {

struct InvokeRequest {
  std::string window;     // label of the requesting window, e.g. "main"
  std::string page_url;   // address of the requesting page (always of the app origin)
  std::string command;    // e.g. "get_launch_path"
  nlohmann::json args = nlohmann::json::object();
  bool host_command = false;  // sent through core.invoke: only the host's commands answer it
};

struct InvokeResult {
  std::optional<nlohmann::json> value;  // set on success
  std::string error;                    // set on failure

  static InvokeResult ok(nlohmann::json v) { return {std::move(v), {}}; }
  static InvokeResult fail(std::string e) { return {std::nullopt, std::move(e)}; }
  bool succeeded() const { return value.has_value(); }
};

}  // namespace orvane
