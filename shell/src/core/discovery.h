// Discovery of collaboration signaling servers on the local network: one UDP
// probe to the broadcast address, then replies are collected until 1.5 s pass
// without one (bounded overall by time and datagram count). Each reply is a
// small JSON record naming the server's WebSocket port and display name.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "outcome.h"

namespace orvane {

inline constexpr std::string_view kDiscoveryProbe = "YJS_SIGNALING_DISCOVER";
inline constexpr std::string_view kSignalingType = "yjs-signaling";

struct DiscoveryReply {
  std::uint16_t port = 0;
  std::string name;
};

struct SignalingServer {
  std::string name;
  std::string url;
};

struct DiscoveryOptions {
  std::string target_address = "255.255.255.255";  // tests aim at a loopback responder
  std::uint16_t target_port = 4445;
  std::chrono::milliseconds receive_timeout{1500};
  std::chrono::milliseconds overall_limit{5000};
  std::size_t max_datagrams = 256;
};

inline constexpr std::size_t kDiscoveryBufferSize = 1024;

// One datagram: valid UTF-8 holding one JSON value, an object {type, port, name} or an
// array [type, port, name], no key given twice, type exactly "yjs-signaling".
std::optional<DiscoveryReply> parse_discovery_reply(std::string_view datagram);

// Servers in arrival order, first reply per url; or the socket error's text.
Outcome<std::vector<SignalingServer>> discover_signaling_servers(const DiscoveryOptions& options);

// [{"name": ..., "url": ...}, ...] with the keys in that order.
nlohmann::ordered_json servers_to_json(const std::vector<SignalingServer>& servers);

}  // namespace orvane
