// Launch-argument handling of setup_app, kept free of any platform type so it
// can be tested as a table.
#include "launch_args.h"

#include <fstream>
#include <iterator>

#include "utf8.h"

namespace orvane {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args, const std::string& cwd) {
  if (args.size() < 2) return std::nullopt;
  const std::string& first = args[1];
  if (first.starts_with("--") || !is_valid_utf8(first)) return std::nullopt;
  if (first.empty() || first == "-" || first.starts_with('/') || cwd.empty()) return first;
  return cwd.ends_with('/') ? cwd + first : cwd + "/" + first;
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') { args.push_back(all.substr(start, i - start)); start = i + 1; }
  return args;
}

}  // namespace orvane
