// Wire format between the page's bridge scripts and the host's request channel.
// The page posts one JSON text {"cmd": name, "args": {…}} to the message handler
// `kBridgeChannel` (window.webkit.messageHandlers.<kBridgeChannel>.postMessage)
// and the returned promise resolves with one JSON text: {"ok": value} or
// {"error": text}. Parsing and encoding are kept here, free of platform types.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "invoke.h"

namespace orvane {

inline constexpr std::string_view kBridgeChannel = "orvane";

struct BridgeCall {
  std::string command;
  nlohmann::json args;
};

// Nothing for a malformed message; args default to {}.
std::optional<BridgeCall> parse_bridge_call(std::string_view text);
std::string encode_bridge_reply(const InvokeResult& result);

}  // namespace orvane
