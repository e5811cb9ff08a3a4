// The host's own three commands, reached from every page through core.invoke:
// get_launch_path, open_local_file and discover_signaling_servers, and the
// peer_connection_* commands of the host's data channels (peer_connections.h).
// `handle_invoke` is the application's command dispatcher: the platform layer
// calls it off the main thread and sends its reply (a JSON value or an error
// text) back to the page. `run_host_command` is the same dispatch with the
// launch path, the launcher spawner and the discovery target passed in.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "discovery.h"
#include "invoke.h"
#include "launcher.h"
#include "path_grants.h"

namespace orvane {

class App;

struct CommandEnv {
  std::function<std::optional<std::string>()> launch_path;  // a copy of the stored path
  // The launch path handed to a window is granted to it (when set).
  PathGrants* paths = nullptr;
  std::string window;
  Spawner spawn = process_spawner();
  DiscoveryOptions discovery;
};

// args is the page's arguments object; keys a command does not take are ignored.
InvokeResult run_host_command(const std::string& command, const nlohmann::json& args,
                              const CommandEnv& env);

InvokeResult handle_invoke(App& app, const InvokeRequest& request);

}  // namespace orvane
