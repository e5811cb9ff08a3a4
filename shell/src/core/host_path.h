// Path services of the bridge on POSIX paths: lexical operations (no file
// system access) plus the user's documents folder and the program's resource
// folder. The bridge request handler calls them with the page's texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace orvane {

// "." and empty components dropped, ".." folded into its parent; keeps a leading '/'.
std::string lexically_normal(std::string_view path);

Outcome<std::string> path_basename(std::string_view path);
Outcome<std::string> path_dirname(std::string_view path);
Outcome<std::string> path_join(const std::vector<std::string>& parts);
// Joined from the right until absolute, made absolute against `cwd`, normalised.
Outcome<std::string> path_resolve(const std::vector<std::string>& parts, std::string_view cwd);

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup process_env();

// XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs in the XDG config folder;
// without any entry, $HOME/Documents when that folder exists. An entry naming the home
// folder itself means the user has none.
Outcome<std::string> document_dir(const EnvLookup& env);
// The folder that holds the running executable.
Outcome<std::string> resource_dir(std::string_view executable_path);

}  // namespace orvane
