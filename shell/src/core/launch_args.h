// The launch path from the process arguments (program name first): only the
// argument at index 1 is looked at. It is ignored when it begins with "--" or is
// not valid UTF-8; a relative path is made absolute against `cwd`; "" and "-"
// are kept as they are.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace orvane {

std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args, const std::string& cwd);

// The arguments of this process as the kernel holds them (/proc/self/cmdline).
std::vector<std::string> process_arguments();

}  // namespace orvane
