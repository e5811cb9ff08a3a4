// The host's data-channel peer connections, one per id, each owned by the
// window that made it (the application's managed state). The page drives them
// with the host commands "peer_connection_*" (core.invoke); every command
// names a peer id and is refused unless that id belongs to the asking window.
// What happens on a connection reaches its window as the host event
// "host://peer-connection" with a JSON payload {peer, type, ...}. A window's
// connections are closed with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "invoke.h"
#include "peer_connection.h"

namespace orvane {

inline constexpr std::string_view kPeerEvent = "host://peer-connection";
// Bounds on what one window may ask for.
inline constexpr std::size_t kMaxPeersPerWindow = 64;
inline constexpr std::size_t kMaxIceServers = 8;

// Hands an event to the page of a window, from any thread, without waiting.
class PeerEventSink {
 public:
  virtual ~PeerEventSink() = default;
  virtual void deliver(const std::string& window, const nlohmann::json& payload) = 0;
};

// The page's ICE server list ([{urls: text or texts, username?, credential?}]),
// checked: stun:, turn: and turns: addresses only.
Outcome<std::vector<IceServer>> ice_servers_from_json(const nlohmann::json& list);

bool is_peer_command(std::string_view command);

class PeerConnections {
 public:
  PeerConnections() = default;
  ~PeerConnections();
  PeerConnections(const PeerConnections&) = delete;
  PeerConnections& operator=(const PeerConnections&) = delete;

  // Set by the platform layer before the first window opens; without them
  // every command fails with a message saying so.
  void attach(PeerConnectionFactory* factory, PeerEventSink* sink);
  // Answers one "peer_connection_*" command of window `window`.
  InvokeResult run(const std::string& window, const std::string& command, const nlohmann::json& args);
  // Closes the window's connections.
  void window_closed(const std::string& window);
  // Closes every connection and forgets the factory and the sink.
  void close_all();
  std::size_t count(const std::string& window) const;

  struct Peer;

 private:
  std::shared_ptr<Peer> find(const std::string& window, const nlohmann::json& args) const;
  InvokeResult create(const std::string& window, const nlohmann::json& args);
  void close_peers(std::vector<std::shared_ptr<Peer>> peers);

  mutable std::mutex mutex_;
  PeerConnectionFactory* factory_ = nullptr;
  PeerEventSink* sink_ = nullptr;
  std::int64_t next_id_ = 1;
  std::map<std::int64_t, std::shared_ptr<Peer>> peers_;
};

}  // namespace orvane
