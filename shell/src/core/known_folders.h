// The well-known folders the bridge offers (path.documentDir, path.resourceDir),
// answered by the operating system's part of the host (platform/<os>/).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace orvane {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup process_env();

// XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs in the XDG config folder;
// without any entry, $HOME/Documents when that folder exists. An entry naming the home
// folder itself means the user has none.
Outcome<std::string> document_dir(const EnvLookup& env);
// The folder that holds the running executable.
Outcome<std::string> resource_dir(std::string_view executable_path);

}  // namespace orvane
