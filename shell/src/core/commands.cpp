// Command dispatch by exact name.
#include "commands.h"

namespace orvane {
namespace {

using ojson = nlohmann::ordered_json;

InvokeResult get_launch_path(const CommandEnv& env) {
  auto path = env.launch_path ? env.launch_path() : std::nullopt;
  if (!path) return ojson(nullptr);
  return ojson(*path);
}

InvokeResult open_local_file(const nlohmann::json& args, const CommandEnv& env) {
  const auto* path = args.is_object() && args.contains("path") ? &args["path"] : nullptr;
  if (!path || !path->is_string())
    return Failure{"invalid args `path` for command `open_local_file`: expected a text"};
  const auto& p = path->get_ref<const std::string&>();
  auto opened = open_local_path(p, env.spawn);
  if (!opened.ok()) return Failure{"Failed to open " + p + ": " + opened.error()};
  return ojson(nullptr);
}

InvokeResult discover(const CommandEnv& env) {
  auto found = discover_signaling_servers(env.discovery);
  if (!found.ok()) return Failure{found.error()};
  return servers_to_json(found.value());
}

}  // namespace

InvokeResult handle_invoke(const std::string& command, const nlohmann::json& args,
                           const CommandEnv& env) {
  if (command == "get_launch_path") return get_launch_path(env);
  if (command == "open_local_file") return open_local_file(args, env);
  if (command == "discover_signaling_servers") return discover(env);
  return Failure{"command " + command + " not found"};
}

}  // namespace orvane
