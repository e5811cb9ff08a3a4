// What the portable services need from the process: the environment, the
// working folder, the executable's path, the launcher spawner, the main
// window's settings that a new window copies, and the paths each window may reach.
#pragma once
#include <string>

#include "app_config.h"
#include "host_path.h"
#include "launcher.h"
#include "path_grants.h"

namespace orvane {

struct ServiceEnv {
  EnvLookup env = process_env();
  std::string cwd;         // for path.resolve
  std::string executable;  // for path.resourceDir
  Spawner spawn = process_spawner();
  // The main window, whose title and size a window the page opens takes where
  // its request names none.
  WindowConfig new_window = app_config().windows.front();
  // The files each window may reach; without it every file operation is refused.
  PathGrants* paths = nullptr;
};

// The environment of this process (platform/<os>/process.cpp).
ServiceEnv process_service_env(const WindowConfig& main_window);

}  // namespace orvane
