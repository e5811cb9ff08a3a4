// Data-channel peer connections the host makes for its pages (the web engine
// has none of its own): the typed seam between the core, which owns them per
// window and answers the page's commands (peer_connections.h), and the
// platform layer that implements them (platform/gstreamer/). Data channels
// only, no media. A connection reports what happens on it through the
// PeerObserver it was made with, from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace orvane {

// One STUN or TURN server, already checked (peer_connections.cpp).
struct IceServer {
  enum class Kind { stun, turn, turns };
  Kind kind = Kind::stun;
  std::string host;  // a name or an address; an IPv6 address without brackets
  std::uint16_t port = 3478;
  std::string transport;  // TURN: "udp", "tcp" or empty
  std::string username;
  std::string credential;
};

struct SessionDescription {
  std::string type;  // "offer", "answer", "pranswer" or "rollback"
  std::string sdp;
};

struct IceCandidate {
  std::string candidate;  // "candidate:..." (empty: the end of candidates)
  std::string sdp_mid;
  int sdp_mline_index = 0;
};

// The W3C names of the connection's states, as the page reads them.
struct PeerStates {
  std::string connection = "new";
  std::string ice_connection = "new";
  std::string ice_gathering = "new";
  std::string signaling = "stable";
  bool operator==(const PeerStates&) const = default;
};

// A data channel's handle is the host's own number for it (not its SCTP stream id).
class PeerObserver {
 public:
  virtual ~PeerObserver() = default;
  virtual void ice_candidate(const std::optional<IceCandidate>& candidate) = 0;  // nothing: gathering ended
  virtual void states_changed(const PeerStates& states) = 0;
  virtual void negotiation_needed() = 0;
  // A channel the remote side opened.
  virtual void data_channel(int channel, const std::string& label, bool ordered, const std::string& protocol) = 0;
  virtual void channel_open(int channel, std::uint64_t max_message_size) = 0;
  virtual void channel_text(int channel, const std::string& text) = 0;
  virtual void channel_binary(int channel, const std::string& bytes) = 0;
  virtual void channel_closed(int channel) = 0;
  virtual void channel_error(int channel, const std::string& message) = 0;
};

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;
  virtual Outcome<SessionDescription> create_offer() = 0;
  virtual Outcome<SessionDescription> create_answer() = 0;
  virtual Outcome<Unit> set_local_description(const SessionDescription& description) = 0;
  virtual Outcome<Unit> set_remote_description(const SessionDescription& description) = 0;
  virtual Outcome<Unit> add_ice_candidate(const IceCandidate& candidate) = 0;
  // The new channel's handle.
  virtual Outcome<int> create_data_channel(const std::string& label, bool ordered) = 0;
  virtual Outcome<Unit> send_text(int channel, const std::string& text) = 0;
  virtual Outcome<Unit> send_binary(int channel, const std::string& bytes) = 0;
  virtual Outcome<Unit> close_channel(int channel) = 0;
  // Ends the connection; no observer call follows once it returns.
  virtual void close() = 0;
};

class PeerConnectionFactory {
 public:
  virtual ~PeerConnectionFactory() = default;
  // `observer` outlives the connection. `id` names it in the platform's logs.
  virtual Outcome<std::unique_ptr<PeerConnection>> create(std::int64_t id, const std::vector<IceServer>& servers,
                                                          PeerObserver& observer) = 0;
};

}  // namespace orvane
