// Routing of the page's bridge requests. A request named "service.operation"
// is a host service operation: it is checked against the permission grant for
// the requesting window and page (and a file operation against the paths that
// window was given, path_grants.h), then answered here (files, paths, shell open,
// event subscriptions) or handed to the platform layer (dialogs, windows),
// which runs it on the main thread. Any other name is one of the host's
// commands and goes to the application's command dispatcher unchecked.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "grant.h"
#include "host_path.h"
#include "invoke.h"
#include "launcher.h"
#include "path_grants.h"

namespace orvane {

class App;

// What the portable services need from the process.
struct ServiceEnv {
  EnvLookup env = process_env();
  std::string cwd;         // for path.resolve
  std::string executable;  // for path.resourceDir
  Spawner spawn = process_spawner();
  // The files each window may reach; without it every file operation is refused.
  PathGrants* paths = nullptr;
};
ServiceEnv process_service_env();

// Operations only the platform layer can answer (dialogs, windows).
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  virtual InvokeResult run(const std::string& window, const std::string& operation,
                           const nlohmann::json& args) = 0;
};

bool is_service_operation(std::string_view name);
bool is_platform_operation(std::string_view name);
PageKind page_kind(std::string_view page_url, std::string_view app_origin);

// Grant check (the operation, then for file operations the window's paths), then the
// service; what the window learns from the answer (a dialog's choice, a document's folder,
// the folders the host names) is granted to it. Never called with a host command name.
InvokeResult run_service(const InvokeRequest& request, PageKind page, const ServiceEnv& env,
                         PlatformServices& platform);

// The whole request road: service operations through run_service, commands (and every
// request sent through core.invoke) to App::invoke.
InvokeResult route_bridge_request(App& app, const InvokeRequest& request, PlatformServices& platform);

}  // namespace orvane
