// Launch-argument handling of setup_app, kept free of any platform type so it
// can be tested as a table.
#include "launch_args.h"

#include <fstream>
#include <iterator>

namespace orvane {

bool is_valid_utf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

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
