// The application context: everything the host needs besides code, built once
// by generate_app_context on the context thread and owned by the App afterwards.
#pragma once
#include <span>
#include <string>

#include "app_config.h"
#include "bridge_scripts.h"
#include "file_table.h"

namespace orvane {

struct AppContext {
  AppConfig config;
  FileTable files;
  std::span<const BridgeScript> bridge_scripts;
  std::string content_policy;  // the Content-Security-Policy header value
};

// Throws std::runtime_error when the context cannot be made. The environment
// variable ORVANE_TEST_FAIL_CONTEXT=1 makes it fail on purpose (tests only).
AppContext generate_app_context();

}  // namespace orvane
