// The five installers. The file system and shell-open services take their
// handlers from bridge_services.cpp; the dialogs hand their requests to the
// platform and need it able to show one; process and operating-system
// information answer from the process and the system.
#include "host_services.h"

#include "app.h"
#include "bridge_services.h"
#include "os_facts.h"
#include "platform_services.h"

namespace orvane {

namespace {

// Adds in list order and stops at the first name already taken; the handlers added before it stay
// in the table. An empty list counts as an error, so a service without handlers is reported
// instead of being installed silently.
std::optional<std::string> add_all(ServiceTable& table, std::vector<std::pair<std::string, ServiceHandler>> handlers) {
  if (handlers.empty()) return "no operations to offer";
  for (auto& [name, handler] : handlers)
    if (auto error = table.add(name, std::move(handler))) return error;
  return std::nullopt;
}

std::optional<std::string> install_file_system(App& app) {
  return add_all(app.state<HostServiceRegistry>().table(), service_handlers("fs."));
}

// Both checks come before the table is touched, so a platform that cannot show dialogs leaves
// neither operation registered, and its own reason is passed on.
std::optional<std::string> install_dialogs(App& app) {
  auto& registry = app.state<HostServiceRegistry>();
  if (!registry.platform()) return std::string("no platform layer to show dialogs");
  if (auto why = registry.platform()->dialogs_unavailable()) return why;
  // One handler serves both names; the platform tells open from save by the operation text handed
  // over.
  ServiceHandler dialog = [](const ServiceRequest& r) {
    return run_platform_operation(r.platform, r.window, std::string(r.operation), r.args, r.env.new_window);
  };
  return add_all(registry.table(), {{"dialog.open", dialog}, {"dialog.save", dialog}});
}

std::optional<std::string> install_shell_open(App& app) {
  return add_all(app.state<HostServiceRegistry>().table(), service_handlers("shell."));
}

std::optional<std::string> install_process(App& app) {
  ServiceHandler exit = [](const ServiceRequest& r) { return r.platform.exit_application(); };
  return add_all(app.state<HostServiceRegistry>().table(), {{"process.exit", exit}});
}

// The facts are read once, during installation. Each handler holds its own copy of one text and
// answers from it, so requests never query the system again.
std::optional<std::string> install_os_info(App& app) {
  const OsFacts facts = os_facts();
  if (facts.type.empty()) return std::string("the operating system cannot be determined");
  auto fact = [](std::string value) -> ServiceHandler {
    return [value](const ServiceRequest&) { return InvokeResult::ok(value); };
  };
  return add_all(app.state<HostServiceRegistry>().table(), {{"os.platform", fact(facts.platform)},
                                                            {"os.family", fact(facts.family)},
                                                            {"os.type", fact(facts.type)},
                                                            {"os.version", fact(facts.version)},
                                                            {"os.arch", fact(facts.arch)}});
}

// Array order is installation order. The name becomes the prefix of an installer's error, as in
// "dialogs: no platform layer to show dialogs".
const HostService kServices[] = {
    {"file system", install_file_system},
    {"dialogs", install_dialogs},
    {"shell-open", install_shell_open},
    {"process", install_process},
    {"operating-system information", install_os_info},
};

}  // namespace

std::optional<std::string> ServiceTable::add(std::string operation, ServiceHandler handler) {
  // Copied before the move, because emplace may already have emptied `operation` even when it
  // inserts nothing, and the error text still needs the name.
  const std::string name = operation;
  if (!handlers_.emplace(std::move(operation), std::move(handler)).second) return name + " is registered twice";
  return std::nullopt;
}

// Null for an unknown operation. The pointer leads into a map node, which stays in place when
// further handlers are added.
const ServiceHandler* ServiceTable::find(std::string_view operation) const {
  auto it = handlers_.find(operation);
  return it == handlers_.end() ? nullptr : &it->second;
}

// The names come out sorted, as the map keeps them, not in order of registration.
std::vector<std::string> ServiceTable::operations() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

// Looks at the prefix alone, so a name with no handler in the table also passes; the dot keeps a
// name like "fsx.read" out.
bool is_host_service_operation(std::string_view op) {
  for (std::string_view prefix : {"fs.", "dialog.", "shell.", "process.", "os."})
    if (op.starts_with(prefix)) return true;
  return false;
}

std::span<const HostService> host_services() { return kServices; }

// Nothing is rolled back on failure: services installed before the failing one keep their
// operations in the table, and later ones are not tried.
std::optional<std::string> register_host_services(App& app, std::span<const HostService> services) {
  for (const auto& service : services)
    if (auto error = service.install(app)) return std::string(service.name) + ": " + *error;
  return std::nullopt;
}

}  // namespace orvane
