// The first process argument becomes the launch path (see launch_args.h).
#include "setup_app.h"

#include <filesystem>
#include <system_error>

#include "app.h"
#include "host_services.h"
#include "launch_args.h"
#include "launch_state.h"

namespace orvane {

namespace {

std::string working_directory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

}  // namespace

std::optional<std::string> setup_app(App& app) {
  if (auto path = launch_path_from_args(process_arguments(), working_directory()))
    app.state<LaunchState>().set(std::move(*path));
  return register_host_services(app, host_services());
}

}  // namespace orvane
