// The registration list. The services' operations are answered through the
// command dispatcher; installing one here makes it available to the page.
#include "host_services.h"

namespace orvane {

namespace {

std::optional<std::string> nothing_to_prepare(App&) { return std::nullopt; }

const HostService kServices[] = {
    {"file system", nothing_to_prepare},
    {"dialogs", nothing_to_prepare},
    {"shell-open", nothing_to_prepare},
    {"process", nothing_to_prepare},
    {"operating-system information", nothing_to_prepare},
};

}  // namespace

std::span<const HostService> host_services() { return kServices; }

std::optional<std::string> register_host_services(App& app, std::span<const HostService> services) {
  for (const auto& service : services)
    if (auto error = service.install(app)) return std::string(service.name) + ": " + *error;
  return std::nullopt;
}

}  // namespace orvane
