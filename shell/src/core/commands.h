// The host's own three commands, reached from every page through core.invoke:
// get_launch_path, open_local_file and discover_signaling_servers. The
// platform layer calls handle_invoke off the main thread and sends the reply
// (a JSON value or an error text) back to the page.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "discovery.h"
#include "launcher.h"
#include "outcome.h"

namespace orvane {

struct CommandEnv {
  std::function<std::optional<std::string>()> launch_path;  // a copy of the stored path
  Spawner spawn = process_spawner();
  DiscoveryOptions discovery;
};

using InvokeResult = Outcome<nlohmann::ordered_json>;

// args is the page's arguments object; keys a command does not take are ignored.
InvokeResult handle_invoke(const std::string& command, const nlohmann::json& args,
                           const CommandEnv& env);

}  // namespace orvane
