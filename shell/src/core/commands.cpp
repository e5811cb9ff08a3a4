// Command dispatch by exact name.
#include "commands.h"

#include "app.h"
#include "launch_state.h"
#include "peer_connections.h"

namespace orvane {
namespace {

using json = nlohmann::json;

// The path is granted to the calling window before the reply goes out, so the window already holds
// the grant when its page learns the path. An unset `launch_path` callback and an empty result
// both reply with JSON null, and then nothing is granted.
InvokeResult get_launch_path(const CommandEnv& env) {
  auto path = env.launch_path ? env.launch_path() : std::nullopt;
  if (path && env.paths) env.paths->grant_file(env.window, *path);
  return InvokeResult::ok(path ? json(*path) : json(nullptr));
}

InvokeResult open_local_file(const json& args, const CommandEnv& env) {
  // The object and key tests must come first, because `operator[]` on a const json has undefined
  // behaviour for a missing key.
  const json* path = args.is_object() && args.contains("path") ? &args["path"] : nullptr;
  if (!path || !path->is_string())
    return InvokeResult::fail("invalid args `path` for command `open_local_file`: expected a text");
  const auto& p = path->get_ref<const std::string&>();
  auto opened = open_local_path(p, env.spawn);
  if (!opened.ok()) return InvokeResult::fail("Failed to open " + p + ": " + opened.error());
  return InvokeResult::ok(nullptr);
}

InvokeResult discover(const CommandEnv& env) {
  auto found = discover_signaling_servers(env.discovery);
  if (!found.ok()) return InvokeResult::fail(found.error());
  // Dumping and parsing again turns the ordered_json into the plain json type that the reply
  // holds.
  return InvokeResult::ok(json::parse(servers_to_json(found.value()).dump()));
}

}  // namespace

InvokeResult run_host_command(const std::string& command, const json& args, const CommandEnv& env) {
  if (command == "get_launch_path") return get_launch_path(env);
  if (command == "open_local_file") return open_local_file(args, env);
  if (command == "discover_signaling_servers") return discover(env);
  return InvokeResult::fail("command " + command + " not found");
}

InvokeResult handle_invoke(App& app, const InvokeRequest& request) {
  // Peer commands leave here, before `LaunchState` is looked up, so they do not depend on it.
  if (is_peer_command(request.command)) {
    auto* peers = app.state_if<PeerConnections>();
    if (!peers) return InvokeResult::fail("this host has no WebRTC data channels");
    return peers->run(request.window, request.command, request.args);
  }
  CommandEnv env;
  LaunchState& launch = app.state<LaunchState>();
  env.launch_path = [&launch] { return launch.get(); };
  // `PathGrants` is fetched for this one command only; the others run with `paths` null.
  if (request.command == "get_launch_path") env.paths = &app.state<PathGrants>();
  env.window = request.window;
  return run_host_command(request.command, request.args, env);
}

}  // namespace orvane
