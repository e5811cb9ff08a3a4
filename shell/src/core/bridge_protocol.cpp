// JSON both ways through nlohmann::json; every text leaves JSON-encoded.
#include "bridge_protocol.h"

namespace orvane {

std::optional<BridgeCall> parse_bridge_call(std::string_view text) {
  auto msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return std::nullopt;
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) return std::nullopt;
  auto args = msg.find("args");
  if (args != msg.end() && !args->is_object() && !args->is_null()) return std::nullopt;
  return BridgeCall{cmd->get<std::string>(),
                    args == msg.end() || args->is_null() ? nlohmann::json::object() : *args};
}

std::string encode_bridge_reply(const InvokeResult& result) {
  nlohmann::json reply = nlohmann::json::object();
  if (result.succeeded()) reply["ok"] = *result.value;
  else reply["error"] = result.error;
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane
