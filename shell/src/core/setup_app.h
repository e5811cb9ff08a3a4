// setup_app, the setup hook: stores the launch path and registers the host
// services. Runs once on the event-loop thread before any page request.
#pragma once
#include <optional>
#include <string>

namespace orvane {
class App;
std::optional<std::string> setup_app(App& app);
}
