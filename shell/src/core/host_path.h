// Path services of the bridge on POSIX paths: lexical operations (no file
// system access). The well-known folders are known_folders.h. The bridge
// request handler calls them with the page's texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "known_folders.h"
#include "outcome.h"

namespace orvane {

// "." and empty components dropped, ".." folded into its parent; keeps a leading '/'.
std::string lexically_normal(std::string_view path);

Outcome<std::string> path_basename(std::string_view path);
Outcome<std::string> path_dirname(std::string_view path);
Outcome<std::string> path_join(const std::vector<std::string>& parts);
// Joined from the right until absolute, made absolute against `cwd`, normalised.
Outcome<std::string> path_resolve(const std::vector<std::string>& parts, std::string_view cwd);

}  // namespace orvane
