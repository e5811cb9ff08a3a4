// Permission grant: which bridge operations a page may call, from which window,
// and for which paths or texts. The table is fixed at build time; the platform
// layer asks `is_allowed` for every bridge request before running it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// "local": served by the host from its embedded files; everything else is remote.
enum class PageKind { local, remote };

// What a scope checks: a path against glob patterns, or a text against regular
// expressions (of the subset text_match runs).
enum class ScopeKind { path, text };

struct Scope {
  ScopeKind kind = ScopeKind::path;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct GrantEntry {
  PageKind page = PageKind::local;
  std::vector<std::string> windows;  // glob patterns over window labels
  std::optional<int> scope;          // scope number, none for an unscoped entry
};

struct Grant {
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;  // "service.operation"
  std::map<int, Scope> scopes;
  Scope fs_global;  // applies to every file-system operation in addition to its own scopes
};

struct GrantRequest {
  std::string_view operation;                    // "fs.read_text_file"
  PageKind page = PageKind::local;
  std::string_view window_label;
  std::optional<std::string_view> scoped_value;  // the path (fs) or the text (shell.open)
};

// The application's grant.
const Grant& app_grant();

bool is_allowed(const Grant& grant, const GrantRequest& request);

// File-system operations and the shell's open: checked against a scope with the
// request's "path".
bool is_scoped_operation(std::string_view operation);

// Error text of a refused request.
std::string not_allowed_text(std::string_view operation);

// Glob over paths and labels: "**" matches anything, "*" anything but a
// separator ('/' or '\'), "?" one character but a separator.
bool glob_match(std::string_view pattern, std::string_view text);

// Search of a text for a pattern of the regular-expression subset the text scopes use
// (literals, ".", classes, \d \w \s, "*" "+" "?", "^" and "$"), in time linear in the
// text and without recursion. A pattern outside the subset matches nothing.
bool text_match(std::string_view pattern, std::string_view text);

}  // namespace orvane
