// Routing of the page's bridge requests. A request named "service.operation"
// is a host service operation: it is checked against the permission grant for
// the requesting window and page (and a file operation against the paths that
// window was given, path_grants.h), then answered here (files, paths, shell open,
// event subscriptions) or parsed and handed to the toolkit layer through the
// typed PlatformServices (dialogs, windows). Any other name, and every request
// sent through core.invoke, is one of the host's commands and goes to the
// application's command dispatcher unchecked.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "grant.h"
#include "host_services.h"
#include "invoke.h"
#include "platform_services.h"
#include "service_env.h"

namespace orvane {

class App;

bool is_service_operation(std::string_view name);
PageKind page_kind(std::string_view page_url, std::string_view app_origin);

// Grant check (the operation, then for file operations the window's paths), then
// the service: the application layer's own operations (paths, events, windows,
// web views), or a host service operation from `services` (what setup_app
// registered). What the window learns from the answer (a dialog's choice, a
// document's folder, the folders the host names) is granted to it. Never called
// with a host command name.
InvokeResult run_service(const InvokeRequest& request, PageKind page, const ServiceEnv& env,
                         PlatformServices& platform, const ServiceTable& services);

// The handlers of one host service that bridge_services.cpp answers itself:
// every operation whose name begins with `prefix` ("fs.", "shell.").
std::vector<std::pair<std::string, ServiceHandler>> service_handlers(std::string_view prefix);

// The whole request road of one application: service operations through
// run_service, commands (and every request sent through core.invoke) to
// App::invoke. Owns the environment it answers with (whose `paths` holds the
// windows' path grants); safe to use from several request workers at once.
class BridgeRouter {
 public:
  // Host service operations are answered from `app`'s HostServiceRegistry.
  BridgeRouter(App& app, PlatformServices& platform, ServiceEnv env);
  InvokeResult route(const InvokeRequest& request) const;

 private:
  App& app_;
  PlatformServices& platform_;
  const ServiceEnv env_;
};

}  // namespace orvane
