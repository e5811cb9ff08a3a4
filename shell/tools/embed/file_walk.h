// Lists the files of the front-end folder that pages can request, in path
// order, and every folder walked (for the build's dependency file).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace embed {

struct WalkResult {
  std::vector<std::string> paths;             // "/index.html", "/js/app.js", …
  std::vector<std::filesystem::path> folders;  // absolute
};

// True for files no page requests: tests, source maps, the editor bundle's
// sources, dot files and file-manager litter.
bool is_left_out(const std::string& path);

WalkResult walk_front_end(const std::filesystem::path& root);

}  // namespace embed
