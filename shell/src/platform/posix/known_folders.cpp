// The user's documents folder (XDG user directories) and the program's
// resource folder, with the environment read through a replaceable lookup.
#include "known_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "host_path.h"

namespace orvane {

// Finds two folders from the environment and from the program's own path. Variables are read
// through the EnvLookup passed in, so document_dir can run on made-up values; process_env is the
// lookup over the real environment, where an unset variable gives nullopt and a set but empty one
// an empty string. document_dir takes the first source that settles the matter, while resource_dir
// works from the absolute executable path it is handed.
EnvLookup process_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

Outcome<std::string> document_dir(const EnvLookup& env) {
  const Failure none{"the documents folder cannot be determined"};
  auto home = env("HOME");
  if (auto direct = env("XDG_DOCUMENTS_DIR"); direct && !direct->empty() && (*direct)[0] == '/')
    return *direct;
  if (!home || home->empty()) return none;
  auto config = env("XDG_CONFIG_HOME");
  std::string dirs = (config && !config->empty() ? *config : *home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    // The key includes the equals sign, so commented lines and longer names do not match. The
    // first match decides; later lines are not read.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string v = line.substr(start + key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With a home of /home/u, $HOME/Docs becomes /home/u/Docs.
    if (v.starts_with("$HOME")) v = *home + v.substr(5);
    // An entry that names the home folder itself ends in failure, without trying the fallback
    // below.
    if (v.empty() || v[0] != '/' || lexically_normal(v) == lexically_normal(*home)) return none;
    return lexically_normal(v);
  }
  // No entry at all: the customary folder, where it exists.
  std::string fallback = lexically_normal(*home + "/Documents");
  struct stat st{};
  if (::stat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fallback;
  return none;
}

Outcome<std::string> resource_dir(std::string_view executable_path) {
  if (executable_path.empty() || executable_path[0] != '/')
    return Failure{"the resource folder cannot be determined"};
  return path_dirname(executable_path);
}

}  // namespace orvane
