// Wire format between the page's bridge scripts and the host's request channel.
// The page posts one JSON text to the message handler `kBridgeChannel`
// (window.webkit.messageHandlers.<kBridgeChannel>.postMessage): {"cmd": name,
// "args": {…}} for a host service operation, or {"invoke": name, "args": {…}}
// for core.invoke, which only the host's own commands answer. The returned
// promise resolves with one JSON text: {"ok": value} or {"error": text}.
// Parsing and encoding are kept here, free of platform types.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "invoke.h"
#include "outcome.h"

namespace orvane {

inline constexpr std::string_view kBridgeChannel = "orvane";

// A request text longer than this, or nesting arrays and objects deeper than this, is
// refused before anything is built from it. The largest requests the page sends are
// writes: a 10 MiB document escaped as JSON, or file bytes as base64 text.
inline constexpr std::size_t kMaxRequestBytes = 128u * 1024 * 1024;
inline constexpr int kMaxRequestDepth = 64;

struct BridgeCall {
  std::string command;
  nlohmann::json args;
  bool host_command = false;  // sent through core.invoke
};

// The call, or the reason it is refused; args default to {}.
Outcome<BridgeCall> read_bridge_call(std::string_view text);
// The same, without the reason: nothing for a refused message.
std::optional<BridgeCall> parse_bridge_call(std::string_view text);
std::string encode_bridge_reply(const InvokeResult& result);

}  // namespace orvane
