// The grant table and its matcher. A request passes when the operation has an
// entry for the page kind and window label, and, for scoped services, the
// path or text matches an allow pattern of the matching entries' scopes and no
// deny pattern.
#include "grant.h"

#include <cstdint>

#include "host_path.h"

namespace orvane {
namespace {

// Adds one entry per scope to each operation, for local pages and every window label. Entries
// accumulate over calls, and `std::nullopt` makes an entry that permits the operation but brings
// no scope of its own.
void add(Grant& g, std::string_view service, std::initializer_list<std::string_view> ops,
         std::vector<std::optional<int>> scopes = {std::nullopt}) {
  for (auto op : ops) {
    auto& entries = g.allowed[std::string(service) + "." + std::string(op)];
    for (auto s : scopes) entries.push_back({PageKind::local, {"*"}, s});
  }
}

Grant build_grant() {
  Grant g;
  // The glob syntax has no escapes, so the backslashes in the second pattern stand for themselves.
  // "**" takes any text, so scopes 1 to 7 each allow every path.
  const Scope every_path{ScopeKind::path, {"**", R"(\\*\**)"}, {}};
  for (int n = 1; n <= 7; ++n) g.scopes[n] = every_path;
  // This matches any text, even an empty one, because the starred atom may take nothing.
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
  // No scope number is given here, so for these two operations `is_allowed` has only `fs_global`
  // to match the path against.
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

// Matches the whole text, byte by byte. "**" and "*" try every length they could take, starting
// with none, and recurse on the rest of the pattern; the other pattern bytes are consumed in the
// loop.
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
    // "?" takes one byte that is not a separator. A literal "/" matches only "/", not a backslash.
    if (p[0] == '?' ? is_sep(t[0]) : p[0] != t[0]) return false;
    p.remove_prefix(1);
    t.remove_prefix(1);
  }
  return t.empty();
}

// ---- text patterns ----------------------------------------------------------------
// A small regular-expression subset run as a set of states over the text, so a match
// costs text length x pattern length and never recurses: literals, ".", classes
// "[a-z]" / "[^...]", the escapes \d \w \s and escaped marks, the quantifiers "*",
// "+" and "?", "^" at the start and "$" at the end. Anything else (groups,
// alternatives, counted repeats) does not compile, and a pattern that does not
// compile matches nothing.

struct Atom {
  // The upper bits of a byte value pick the array element and the lower three the bit: "a" is 97,
  // so it is bit 1 of `set[12]`.
  std::uint8_t set[32] = {};  // the bytes it takes, one bit each
  char quant = 0;             // 0, '*', '+' or '?'
  void add(unsigned char c) { set[c >> 3] |= static_cast<std::uint8_t>(1u << (c & 7)); }
  bool takes(unsigned char c) const { return (set[c >> 3] >> (c & 7)) & 1u; }
};

struct TextPattern {
  bool at_start = false, at_end = false;
  std::vector<Atom> atoms;
};

void add_range(Atom& a, unsigned char lo, unsigned char hi) {
  // The counter is wider than a byte on purpose: with `hi` at 255, an unsigned char would wrap to
  // 0 and the loop would not end.
  for (unsigned c = lo; c <= hi; ++c) a.add(static_cast<unsigned char>(c));
}

// \d, \w, \s or an escaped mark; false for an escape this subset does not know.
bool add_escape(Atom& a, char e) {
  switch (e) {
    case 'd': add_range(a, '0', '9'); return true;
    case 'w': add_range(a, '0', '9'); add_range(a, 'a', 'z'); add_range(a, 'A', 'Z'); a.add('_'); return true;
    case 's': for (char c : {' ', '\t', '\n', '\r', '\f', '\v'}) a.add(static_cast<unsigned char>(c)); return true;
    case 'n': a.add('\n'); return true;
    case 't': a.add('\t'); return true;
    case 'r': a.add('\r'); return true;
    default:
      if (std::string_view(R"(\^$.|?*+()[]{}/-)").find(e) == std::string_view::npos) return false;
      a.add(static_cast<unsigned char>(e));
      return true;
  }
}

// Turns the pattern into a list of atoms, each a byte set with an optional quantifier. `i` stands
// on the next unread pattern byte, and each branch must move it forward or leave the function.
std::optional<TextPattern> compile_text_pattern(std::string_view p) {
  TextPattern out;
  size_t i = 0;
  if (i < p.size() && p[i] == '^') { out.at_start = true; ++i; }
  while (i < p.size()) {
    const char c = p[i];
    // "$" is an anchor only as the last byte; anywhere else outside a class it reaches the branch
    // that rejects the pattern. A literal one is written with a backslash.
    if (c == '$' && i + 1 == p.size()) { out.at_end = true; break; }
    if (c == '*' || c == '+' || c == '?') {
      // A quantifier needs an atom before it that has none yet, so "*a", "a**" and the lazy form
      // "a+?" do not compile.
      if (out.atoms.empty() || out.atoms.back().quant) return std::nullopt;
      out.atoms.back().quant = c;
      ++i;
      continue;
    }
    Atom a;
    if (c == '.') {
      add_range(a, 0, 255);
      // "." takes every byte except line feed and carriage return, so ".*" does not run across a
      // line break.
      a.set['\n' >> 3] &= static_cast<std::uint8_t>(~(1u << ('\n' & 7)));
      a.set['\r' >> 3] &= static_cast<std::uint8_t>(~(1u << ('\r' & 7)));
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= p.size() || !add_escape(a, p[i + 1])) return std::nullopt;
      i += 2;
    } else if (c == '[') {
      ++i;
      const bool negate = i < p.size() && p[i] == '^';
      if (negate) ++i;
      bool closed = false, first = true;
      while (i < p.size()) {
        // A "]" in first place is a member, not the end: "[]a]" takes "]" and "a", while "[]" is
        // never closed and does not compile.
        if (p[i] == ']' && !first) { closed = true; ++i; break; }
        first = false;
        unsigned char lo = static_cast<unsigned char>(p[i]);
        if (p[i] == '\\') {
          if (i + 1 >= p.size() || !add_escape(a, p[i + 1])) return std::nullopt;
          i += 2;
          // An escape adds its bytes at once and cannot begin a range, so the "-" in "[\d-z]" is a
          // plain member.
          continue;
        }
        ++i;
        // `i` is now on the byte after `lo`. A "-" makes a range only when something other than
        // "]" follows, so "[a-]" takes "a" and "-".
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
          const unsigned char hi = static_cast<unsigned char>(p[i + 1]);
          // A reversed range such as "[z-a]" and one ending in an escape are rejected.
          if (hi < lo || hi == '\\') return std::nullopt;
          add_range(a, lo, hi);
          i += 2;
        } else {
          a.add(lo);
        }
      }
      if (!closed) return std::nullopt;
      // The flip covers all 256 byte values, so a class such as "[^a]" takes line breaks too,
      // unlike ".".
      if (negate)
        for (auto& b : a.set) b = static_cast<std::uint8_t>(~b);
    } else if (std::string_view("()|{}^$").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      a.add(static_cast<unsigned char>(c));
      ++i;
    }
    out.atoms.push_back(a);
  }
  return out;
}

// Adds the states reachable from `s` without taking a byte (past optional atoms).
void close_over(const TextPattern& p, std::vector<char>& states) {
  // One pass from left to right is enough, since a state only ever opens the one after it: for
  // "a?b*", state 0 opens 1 and then 1 opens 2. `states` must have one slot more than there are
  // atoms.
  for (size_t k = 0; k < p.atoms.size(); ++k)
    if (states[k] && (p.atoms[k].quant == '*' || p.atoms[k].quant == '?')) states[k + 1] = 1;
}

// State k means that the atoms before k have matched, and state n is a full match. For "ab+" on
// "xab", "x" leaves only state 0, "a" sets state 1, and "b" sets state 2, which matches.
bool search_text(const TextPattern& p, std::string_view text) {
  const size_t n = p.atoms.size();
  std::vector<char> now(n + 1, 0), next(n + 1, 0);
  now[0] = 1;
  close_over(p, now);
  for (size_t pos = 0;; ++pos) {
    // Tested before a byte is read, so a pattern that can take nothing matches an empty text too.
    // Without "$" a match may stop anywhere; with it, only state n at the end of the text counts.
    if (now[n] && (!p.at_end || pos == text.size())) return true;
    if (pos == text.size()) return false;
    std::fill(next.begin(), next.end(), 0);
    const auto c = static_cast<unsigned char>(text[pos]);
    for (size_t k = 0; k < n; ++k) {
      if (!now[k] || !p.atoms[k].takes(c)) continue;
      next[k + 1] = 1;
      // A repeating atom also keeps its own state, so it can take the next byte as well.
      if (p.atoms[k].quant == '*' || p.atoms[k].quant == '+') next[k] = 1;
    }
    if (!p.at_start) next[0] = 1;  // a match may begin at any later byte
    close_over(p, next);
    now.swap(next);
  }
}

bool matches(const Scope& s, const std::string& pattern, std::string_view value) {
  if (s.kind == ScopeKind::path) return glob_match(pattern, value);
  return text_match(pattern, value);
}

// An empty list matches nothing, so an empty deny list blocks nothing and an empty allow list
// permits nothing.
bool any_match(const Scope& s, const std::vector<std::string>& patterns, std::string_view value) {
  for (const auto& p : patterns)
    if (matches(s, p, value)) return true;
  return false;
}

}  // namespace

const Grant& app_grant() {
  // Built on the first call; C++ makes that initialisation run once even when threads race, and
  // the reference stays valid until the program exits.
  static const Grant g = build_grant();
  return g;
}

bool glob_match(std::string_view pattern, std::string_view text) { return glob_at(pattern, text); }

bool text_match(std::string_view pattern, std::string_view text) {
  auto compiled = compile_text_pattern(pattern);
  return compiled && search_text(*compiled, text);
}

// The operations named here need a `scoped_value` in `is_allowed`; for all others a matching entry
// is enough.
bool is_scoped_operation(std::string_view op) { return op.starts_with("fs.") || op == "shell.open"; }

std::string not_allowed_text(std::string_view operation) {
  return std::string(operation) + " not allowed: the operation is not granted to this page";
}

// Narrows step by step: page kind, operation, entries for the window, then scopes. A missing piece
// at any step means refusal.
bool is_allowed(const Grant& grant, const GrantRequest& req) {
  if (req.page != PageKind::local) return false;
  auto it = grant.allowed.find(req.operation);
  if (it == grant.allowed.end()) return false;
  std::vector<const GrantEntry*> hits;
  for (const auto& e : it->second) {
    if (e.page != req.page) continue;
    // The break adds an entry once, even when several of its window patterns match the label.
    for (const auto& w : e.windows)
      if (glob_match(w, req.window_label)) { hits.push_back(&e); break; }
  }
  if (hits.empty()) return false;
  if (!is_scoped_operation(req.operation)) return true;
  // A scoped operation asked for without a path or text is refused, as there is nothing to match.
  if (!req.scoped_value) return false;

  const bool is_fs = req.operation.starts_with("fs.");
  // Match the lexically normalised path, so ".." cannot step out of a narrower scope.
  std::string value = is_fs ? lexically_normal(*req.scoped_value) : std::string(*req.scoped_value);
  std::vector<const Scope*> scopes;
  if (is_fs) scopes.push_back(&grant.fs_global);
  // Only the scopes of entries that matched this window count. A scope number missing from the
  // table is skipped, so it neither allows nor denies.
  for (auto* e : hits)
    if (e->scope) {
      auto s = grant.scopes.find(*e->scope);
      if (s != grant.scopes.end()) scopes.push_back(&s->second);
    }
  // An allow match does not end the loop, because a deny in a later scope must still win: allowed
  // by `fs_global` but denied by the entry's scope means refused. With no scopes at all the answer
  // stays false.
  bool allowed = false;
  for (auto* s : scopes) {
    if (any_match(*s, s->deny, value)) return false;
    allowed = allowed || any_match(*s, s->allow, value);
  }
  return allowed;
}

}  // namespace orvane
