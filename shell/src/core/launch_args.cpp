// Launch-argument handling of setup_app, kept free of any platform type so it
// can be tested as a table.
#include "launch_args.h"

#include "utf8.h"

namespace orvane {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args, const std::string& cwd) {
  if (args.size() < 2) return std::nullopt;
  const std::string& first = args[1];
  if (first.starts_with("--") || !is_valid_utf8(first)) return std::nullopt;
  if (first.empty() || first == "-" || first.starts_with('/') || cwd.empty()) return first;
  return cwd.ends_with('/') ? cwd + first : cwd + "/" + first;
}

}  // namespace orvane
