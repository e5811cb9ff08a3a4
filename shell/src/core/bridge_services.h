// Routing of the page's bridge requests. A request named "service.operation"
// is a host service operation: it is checked against the permission grant for
// the requesting window and page, then answered here (files, paths, shell open,
// event subscriptions) or parsed and handed to the toolkit layer through the
// typed PlatformServices (dialogs, windows). Any other name is one of the
// host's commands and goes to the application's command dispatcher unchecked.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "grant.h"
#include "host_path.h"
#include "invoke.h"
#include "launcher.h"
#include "platform_services.h"

namespace orvane {

class App;

// What the portable services need from the process.
struct ServiceEnv {
  EnvLookup env = process_env();
  std::string cwd;         // for path.resolve
  std::string executable;  // for path.resourceDir
  Spawner spawn = process_spawner();
  // The main window, whose title and size a window the page opens takes where
  // its request names none.
  WindowConfig new_window = app_config().windows.front();
};
// The environment of this process (platform/<os>/process.cpp).
ServiceEnv process_service_env(const WindowConfig& main_window);

bool is_service_operation(std::string_view name);
PageKind page_kind(std::string_view page_url, std::string_view app_origin);

// Grant check, then the service. Never called with a host command name.
InvokeResult run_service(const InvokeRequest& request, PageKind page, const ServiceEnv& env,
                         PlatformServices& platform);

// The whole request road of one application: service operations through
// run_service, commands to App::invoke. Owns the environment it answers with;
// safe to use from several request workers at once.
class BridgeRouter {
 public:
  BridgeRouter(App& app, PlatformServices& platform, ServiceEnv env);
  InvokeResult route(const InvokeRequest& request) const;

 private:
  App& app_;
  PlatformServices& platform_;
  const ServiceEnv env_;
};

}  // namespace orvane
