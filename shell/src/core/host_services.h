// The host services the page reaches through the bridge, registered by setup_app
// in a fixed order; each one only after the one before it succeeded. Installing
// a service puts its request handlers into the application's ServiceTable (held
// by the HostServiceRegistry under the application's management); an operation
// of a service that is not installed is not offered.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "invoke.h"

namespace orvane {

class App;
class PlatformServices;
struct ServiceEnv;

// One request as a host service's handler sees it (after the grant check).
struct ServiceRequest {
  const nlohmann::json& args;
  std::string_view operation;  // "fs.read_text_file"
  const std::string& window;   // label of the requesting window
  const ServiceEnv& env;
  PlatformServices& platform;
};
using ServiceHandler = std::function<InvokeResult(const ServiceRequest&)>;

// Operation name to handler. Filled while the services are installed, read-only
// afterwards (then safe from every request worker).
class ServiceTable {
 public:
  // Fails when `operation` is taken already.
  std::optional<std::string> add(std::string operation, ServiceHandler handler);
  const ServiceHandler* find(std::string_view operation) const;
  std::vector<std::string> operations() const;

 private:
  std::map<std::string, ServiceHandler, std::less<>> handlers_;
};

// The table and what the installers need, managed by type under the App; the
// toolkit layer attaches its platform services before setup_app runs.
class HostServiceRegistry {
 public:
  void attach(PlatformServices& platform) { platform_ = &platform; }
  PlatformServices* platform() const { return platform_; }
  ServiceTable& table() { return table_; }
  const ServiceTable& table() const { return table_; }

 private:
  PlatformServices* platform_ = nullptr;
  ServiceTable table_;
};

// The operations of the five host services begin with these.
bool is_host_service_operation(std::string_view operation);

struct HostService {
  std::string_view name;
  // Initialises the service; returns its error text on failure.
  std::function<std::optional<std::string>(App&)> install;
};

// File system, dialogs, shell-open, process, operating-system information.
std::span<const HostService> host_services();

// Installs `services` in order and stops at the first failure, whose error
// (prefixed with the service name) is returned.
std::optional<std::string> register_host_services(App& app, std::span<const HostService> services);

}  // namespace orvane
