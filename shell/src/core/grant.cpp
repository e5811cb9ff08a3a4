// The grant table and its matcher. A request passes when the operation has an
// entry for the page kind and window label, and, for scoped services, the
// path or text matches an allow pattern of the matching entries' scopes and no
// deny pattern.
#include "grant.h"

#include <regex>

#include "host_path.h"

namespace orvane {
namespace {

void add(Grant& g, std::string_view service, std::initializer_list<std::string_view> ops,
         std::vector<std::optional<int>> scopes = {std::nullopt}) {
  for (auto op : ops) {
    auto& entries = g.allowed[std::string(service) + "." + std::string(op)];
    for (auto s : scopes) entries.push_back({PageKind::local, {"*"}, s});
  }
}

Grant build_grant() {
  Grant g;
  const Scope every_path{ScopeKind::path, {"**", R"(\\*\**)"}, {}};
  for (int n = 1; n <= 7; ++n) g.scopes[n] = every_path;
  g.scopes[8] = Scope{ScopeKind::text, {"^.*"}, {}};

  add(g, "app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                 "version", "layer_version"});
  add(g, "dialog", {"ask", "confirm", "message", "open", "save"});
  add(g, "event", {"emit", "emit_to", "listen", "unlisten"});
  add(g, "fs", {"read_text_file"}, {1, std::nullopt});
  add(g, "fs", {"read_file"}, {2, std::nullopt});
  add(g, "fs", {"exists"}, {5, std::nullopt});
  add(g, "fs", {"mkdir"}, {6, std::nullopt});
  add(g, "fs", {"read_dir"}, {7, std::nullopt});
  add(g, "fs", {"write_text_file"}, {3});
  add(g, "fs", {"open", "write", "write_file"}, {4});
  add(g, "fs", {"read_text_file_lines", "read_text_file_lines_next"});
  add(g, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add(g, "menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
                  "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                  "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                  "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                  "set_text", "text"});
  add(g, "path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"});
  add(g, "resources", {"close"});
  add(g, "shell", {"open"}, {std::nullopt, 8});
  add(g, "tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                  "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title",
                  "set_tooltip", "set_visible"});
  add(g, "webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
                     "webview_position", "webview_size"});
  add(g, "window", {"available_monitors", "create", "current_monitor", "cursor_position",
                    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                    "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                    "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                    "outer_position", "outer_size", "primary_monitor", "scale_factor",
                    "set_fullscreen", "set_title", "start_dragging", "theme", "title"});
  return g;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool glob_at(std::string_view p, std::string_view t) {
  while (!p.empty()) {
    if (p.substr(0, 2) == "**") {
      auto rest = p.substr(2);
      for (size_t i = 0; i <= t.size(); ++i)
        if (glob_at(rest, t.substr(i))) return true;
      return false;
    }
    if (p[0] == '*') {
      auto rest = p.substr(1);
      for (size_t i = 0; i <= t.size(); ++i) {
        if (glob_at(rest, t.substr(i))) return true;
        if (i < t.size() && is_sep(t[i])) return false;
      }
      return false;
    }
    if (t.empty()) return false;
    if (p[0] == '?' ? is_sep(t[0]) : p[0] != t[0]) return false;
    p.remove_prefix(1);
    t.remove_prefix(1);
  }
  return t.empty();
}

bool matches(const Scope& s, const std::string& pattern, std::string_view value) {
  if (s.kind == ScopeKind::path) return glob_match(pattern, value);
  try {
    return std::regex_search(std::string(value), std::regex(pattern));
  } catch (const std::regex_error&) {
    return false;
  }
}

bool any_match(const Scope& s, const std::vector<std::string>& patterns, std::string_view value) {
  for (const auto& p : patterns)
    if (matches(s, p, value)) return true;
  return false;
}

}  // namespace

const Grant& app_grant() {
  static const Grant g = build_grant();
  return g;
}

bool glob_match(std::string_view pattern, std::string_view text) { return glob_at(pattern, text); }

bool is_scoped_operation(std::string_view op) { return op.starts_with("fs.") || op == "shell.open"; }

std::string not_allowed_text(std::string_view operation) {
  return std::string(operation) + " not allowed: the operation is not granted to this page";
}

bool is_allowed(const Grant& grant, const GrantRequest& req) {
  if (req.page != PageKind::local) return false;
  auto it = grant.allowed.find(req.operation);
  if (it == grant.allowed.end()) return false;
  std::vector<const GrantEntry*> hits;
  for (const auto& e : it->second) {
    if (e.page != req.page) continue;
    for (const auto& w : e.windows)
      if (glob_match(w, req.window_label)) { hits.push_back(&e); break; }
  }
  if (hits.empty()) return false;
  if (!is_scoped_operation(req.operation)) return true;
  if (!req.scoped_value) return false;

  const bool is_fs = req.operation.starts_with("fs.");
  // Match the lexically normalised path, so ".." cannot step out of a narrower scope.
  std::string value = is_fs ? lexically_normal(*req.scoped_value) : std::string(*req.scoped_value);
  std::vector<const Scope*> scopes;
  if (is_fs) scopes.push_back(&grant.fs_global);
  for (auto* e : hits)
    if (e->scope) {
      auto s = grant.scopes.find(*e->scope);
      if (s != grant.scopes.end()) scopes.push_back(&s->second);
    }
  bool allowed = false;
  for (auto* s : scopes) {
    if (any_match(*s, s->deny, value)) return false;
    allowed = allowed || any_match(*s, s->allow, value);
  }
  return allowed;
}

}  // namespace orvane
