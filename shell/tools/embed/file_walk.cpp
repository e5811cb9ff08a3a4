// Recursive walk of the front-end folder with the leave-out rules applied to
// every path relative to it.
#include "file_walk.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace embed {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool left_out_folder(std::string_view name) {
  static constexpr std::array names{"node_modules", "tests", "test", "__tests__", ".git"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool left_out_file(std::string_view name) {
  static constexpr std::array names{"Thumbs.db", "desktop.ini", ".DS_Store"};
  if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  return name.starts_with('.') || ends_with(name, ".map") || ends_with(name, ".test.js") ||
         ends_with(name, ".test.mjs") || ends_with(name, ".spec.js");
}

}  // namespace

// Takes a path with a leading slash, because each round drops one character before reading a part.
// "/js/tests/a.js" yields "js", which passes, then "tests", which ends the walk with true.
bool is_left_out(const std::string& path) {
  if (path.starts_with("/bundle/")) return true;  // sources of the editor-component bundle
  std::string_view rest(path);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/"
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // No further slash means this is the last part, so only the file rules apply: a plain file
    // named "tests" is kept.
    if (slash == std::string_view::npos) return left_out_file(part);
    if (left_out_folder(part) || part.starts_with('.')) return true;
    rest.remove_prefix(slash);
  }
  return false;
}

WalkResult walk_front_end(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  WalkResult out;
  const fs::path base = fs::absolute(root);
  out.folders.push_back(base);
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = "/" + fs::relative(it->path(), base).generic_string();
    if (it->is_directory()) {
      // The added "/x" makes the folder's own name a middle part, so it meets the folder rules,
      // and "/bundle" becomes "/bundle/x", which matches the prefix test. A left-out folder is
      // neither entered nor recorded.
      if (is_left_out(rel + "/x")) it.disable_recursion_pending();
      else out.folders.push_back(it->path());
      continue;
    }
    if (it->is_regular_file() && !is_left_out(rel)) out.paths.push_back(rel);
  }
  // Directory iteration order is unspecified; sorting makes the path list repeatable. The folders
  // stay in walk order.
  std::sort(out.paths.begin(), out.paths.end());
  return out;
}

}  // namespace embed
