/*
 * Drops a closed window's path grants, then closes its peer connections if that state exists.
 */
#include "window_closed.h"

#include "path_grants.h"
#include "peer_connections.h"

namespace orvane {

void window_closed(App& app, const std::string& label) {
  app.state<PathGrants>().forget(label);
  if (auto* peers = app.state_if<PeerConnections>()) peers->window_closed(label);
}

}  // namespace orvane
