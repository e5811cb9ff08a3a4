// Lexical path operations on POSIX-style paths (no file system access).
#include "host_path.h"


namespace orvane {
namespace {

// The parts are views into `p`, so the text behind it must outlive them. Leading, doubled and
// trailing slashes yield no part: "/a//b/" gives "a" and "b".
std::vector<std::string_view> split(std::string_view p) {
  std::vector<std::string_view> out;
  while (!p.empty()) {
    auto n = p.find('/');
    auto part = p.substr(0, n);
    if (!part.empty()) out.push_back(part);
    if (n == std::string_view::npos) break;
    p.remove_prefix(n + 1);
  }
  return out;
}

// Stops at one character, so "///" becomes "/" and the callers' comparison with "/" catches every
// spelling of the root.
std::string_view trim_trailing_slashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

Failure unusable(std::string_view what, std::string_view path) {
  return {std::string(what) + ": unusable path \"" + std::string(path) + "\""};
}

bool has_nul(std::string_view p) { return p.find('\0') != std::string_view::npos; }

}  // namespace

std::string lexically_normal(std::string_view path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string_view> kept;
  for (auto part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." removes the part before it, but never another "..". With nothing left to remove it
      // is kept in a relative path and dropped at the root: "a/../../b" gives "../b", "/../b"
      // gives "/b".
      if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (!absolute) kept.push_back(part);
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // Only a relative path can end up empty here, as "a/.." does; it becomes "." so that the result
  // still names a folder.
  return out.empty() ? "." : out;
}

Outcome<std::string> path_basename(std::string_view path) {
  auto p = trim_trailing_slashes(path);
  if (p.empty() || p == "/" || has_nul(p)) return unusable("basename", path);
  auto n = p.rfind('/');
  auto base = n == std::string_view::npos ? p : p.substr(n + 1);
  if (base == "." || base == "..") return unusable("basename", path);
  return std::string(base);
}

Outcome<std::string> path_dirname(std::string_view path) {
  auto p = trim_trailing_slashes(path);
  if (p.empty() || p == "/" || has_nul(p)) return Failure{"dirname: \"" + std::string(path) + "\" has no parent"};
  auto n = p.rfind('/');
  if (n == std::string_view::npos) return Failure{"dirname: \"" + std::string(path) + "\" has no parent"};
  // Empty when the only slash is the leading one, so "/a" yields "/". Doubled slashes leave one
  // behind, hence the second trim: "a//b" is cut to "a/", then to "a".
  auto parent = p.substr(0, n);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? std::string("/") : std::string(parent);
}

Outcome<std::string> path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (has_nul(part)) return unusable("join", part);
    if (part.empty()) continue;
    // An absolute later part does not start over, unlike in path_resolve: "/a" and "/b" give
    // "/a//b", normalised to "/a/b".
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += part;
  }
  if (joined.empty()) return unusable("join", "");
  return lexically_normal(joined);
}

Outcome<std::string> path_resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string acc;
  // Going from the right, the first absolute part ends the walk and whatever stands left of it has
  // no effect: "/a", "/c", "d" gives "/c/d".
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (has_nul(*it)) return unusable("resolve", *it);
    if (it->empty()) continue;
    acc = acc.empty() ? *it : *it + "/" + acc;
    if ((*it)[0] == '/') break;
  }
  // Without an absolute part `cwd` goes in front; with no parts at all, `cwd` itself is the
  // answer.
  if (acc.empty() || acc[0] != '/') acc = std::string(cwd) + (acc.empty() ? "" : "/" + acc);
  if (acc.empty() || acc[0] != '/') return unusable("resolve", acc);
  return lexically_normal(acc);
}

}  // namespace orvane
