// The host's peer-connection events into pages: handed over from any thread,
// delivered on the main thread to the window's page as the host event
// "host://peer-connection" (dropped when the window is gone).
#pragma once
#include "gtk_host.h"
#include "peer_connections.h"

namespace orvane::gtk {

class GtkPeerEventSink : public PeerEventSink {
 public:
  explicit GtkPeerEventSink(GtkHost& host) : host_(host) {}
  void deliver(const std::string& window, const nlohmann::json& payload) override;

 private:
  GtkHost& host_;
};

}  // namespace orvane::gtk
