// JSON both ways through nlohmann::json; every text leaves JSON-encoded. The
// nesting depth is measured on the text itself, in one pass, so that no deep
// value is ever built (copying or dumping one recurses once per level).
#include "bridge_protocol.h"

#include <algorithm>

namespace orvane {
namespace {

// The deepest nesting of arrays and objects in a JSON text, stopping once past `limit`.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Outcome<BridgeCall> read_bridge_call(std::string_view text) {
  if (text.size() > kMaxRequestBytes)
    return Failure{"the request is refused: it is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) + " MiB"};
  if (nesting_depth(text, kMaxRequestDepth) > kMaxRequestDepth)
    return Failure{"the request is refused: its arguments nest deeper than " + std::to_string(kMaxRequestDepth) + " levels"};
  auto msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return Failure{"malformed request"};
  auto cmd = msg.find("cmd");
  auto invoke = msg.find("invoke");
  if ((cmd == msg.end()) == (invoke == msg.end())) return Failure{"malformed request"};
  auto name = cmd != msg.end() ? cmd : invoke;
  if (!name->is_string() || name->get_ref<const std::string&>().empty()) return Failure{"malformed request"};
  auto args = msg.find("args");
  if (args != msg.end() && !args->is_object() && !args->is_null()) return Failure{"malformed request"};
  BridgeCall call{name->get<std::string>(), nlohmann::json::object(), invoke != msg.end()};
  if (args != msg.end() && args->is_object()) call.args = std::move(*args);
  return call;
}

std::optional<BridgeCall> parse_bridge_call(std::string_view text) {
  auto call = read_bridge_call(text);
  if (!call.ok()) return std::nullopt;
  return std::move(call.value());
}

std::string encode_bridge_reply(const InvokeResult& result) {
  nlohmann::json reply = nlohmann::json::object();
  if (result.succeeded()) reply["ok"] = *result.value;
  else reply["error"] = result.error;
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane
