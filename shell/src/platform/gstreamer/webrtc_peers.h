// The host's data-channel peer connections made with GStreamer's webrtcbin
// (gstreamer1.0-plugins-bad with gstreamer1.0-nice): one pipeline holding one
// webrtcbin per connection, data channels only. Commands run on the calling
// thread and wait for webrtcbin's answer; webrtcbin's own threads report to
// the connection's PeerObserver.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "peer_connection.h"

namespace orvane::gstreamer {

class WebrtcPeerFactory : public PeerConnectionFactory {
 public:
  Outcome<std::unique_ptr<PeerConnection>> create(std::int64_t id, const std::vector<IceServer>& servers,
                                                  PeerObserver& observer) override;
  // Why no connection can be made here (a missing GStreamer part), or nothing.
  const std::optional<std::string>& unavailable();

 private:
  std::once_flag started_;
  std::optional<std::string> unavailable_;
};

// "stun://host:port", "turn://user:credential@host:port?transport=udp", with the
// user and the credential escaped, as webrtcbin takes them.
std::string webrtcbin_server_uri(const IceServer& server);

}  // namespace orvane::gstreamer
