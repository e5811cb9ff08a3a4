// The host services the page reaches through the bridge, registered by setup_app
// in a fixed order; each one only after the one before it succeeded.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

class App;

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
