// Grants are kept per window label as resolved paths; a check resolves the asked
// path the same way and compares.
#include "path_grants.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host_fs.h"
#include "percent_decode.h"

namespace orvane {
namespace {

// Expects a resolved path, which starts with "/". "/a/b" gives "/a"; "/a" has its only slash at 0
// and gives "/" instead of an empty text.
std::string parent_of(const std::string& resolved) {
  auto slash = resolved.rfind('/');
  return slash == 0 ? "/" : resolved.substr(0, slash);
}

std::string name_of(const std::string& resolved) { return resolved.substr(resolved.rfind('/') + 1); }

// A query parameter's value as the page reads it (URLSearchParams: "+" is a blank).
std::string query_decode(std::string_view s) { return percent_decode(s, true); }

// Gives the first pair whose decoded name equals `key`. A name without "=" counts as present with
// an empty value, which differs from nothing: no query or no such name.
std::optional<std::string> query_value(std::string_view page, std::string_view key) {
  auto q = page.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  auto query = page.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    auto eq = pair.find('=');
    // The text is split at "&" and "=" before it is decoded, so an encoded "%26" or "%3D" stays
    // part of its name or value.
    if (query_decode(pair.substr(0, eq)) == key) return eq == std::string_view::npos ? "" : query_decode(pair.substr(eq + 1));
    // Needed to end the loop: npos + 1 wraps to 0, so the last pair would be read again without
    // end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool is_linked_document(const std::string& path) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.ends_with(".md") || lower.ends_with(".markdown") || lower.ends_with(".svg");
}

}  // namespace

// Climbs from the whole path to the deepest part fs_real_path can resolve, then puts the parts it
// passed back on. With "/a/link" leading to "/b" and no "new" in it, "/a/link/new/x.md" collects
// "x.md" and "new" and gives "/b/new/x.md".
std::optional<std::string> resolved_path(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string head(path);
  while (head.size() > 1 && head.back() == '/') head.pop_back();
  std::vector<std::string> missing;  // the parts below the deepest one that exists, last first
  for (;;) {
    if (auto real = fs_real_path(head)) {
      std::string out = std::move(*real);
      // A resolved root already ends in its slash; adding another would give "//x", which no
      // comparison with "/x" would match.
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) out += (out == "/" ? "" : "/") + *it;
      return out;
    }
    // The root has no parent to climb to, so the loop has to stop here.
    if (head == "/") return std::nullopt;
    auto slash = head.rfind('/');
    std::string last = head.substr(slash + 1);
    head = slash == 0 ? "/" : head.substr(0, slash);
    if (last.empty() || last == ".") continue;
    if (last == "..") return std::nullopt;  // ".." below a missing part: nothing to resolve it against
    missing.push_back(std::move(last));
  }
}

PathGrants::PathGrants(const EnvLookup& env) {
  if (!env) return;
  if (auto root = env("ORVANE_TEST_FILE_ROOT"); root && !root->empty())
    if (auto resolved = resolved_path(*root)) every_window_.push_back({Kind::tree, *resolved, PathAccess::read_write});
}

// Resolves before taking the lock, so file system work does not hold up other threads. A path that
// does not resolve grants nothing, and the caller is not told.
void PathGrants::add(const std::string& window, Kind kind, std::string_view path, PathAccess access) {
  auto resolved = resolved_path(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  auto& entries = windows_[window];
  for (auto& e : entries)
    if (e.kind == kind && e.path == *resolved) {
      // A repeated grant can only widen: read after read_write leaves read_write in place. The
      // same path under another kind gets an entry of its own.
      if (access == PathAccess::read_write) e.access = access;
      return;
    }
  entries.push_back({kind, std::move(*resolved), access});
}

void PathGrants::grant_file(const std::string& window, std::string_view path, PathAccess access) {
  add(window, Kind::file, path, access);
}

void PathGrants::grant_folder(const std::string& window, std::string_view folder, PathAccess access) {
  add(window, Kind::folder, folder, access);
}

void PathGrants::grant_document_folder(const std::string& window, std::string_view folder) {
  grant_folder(window, folder);
  grant_folder(window, std::string(folder) + "/image");
}

void PathGrants::grant_chosen(const std::string& window, std::string_view path) {
  const std::string p(path);
  if (fs_is_folder(p)) grant_folder(window, p);
  else grant_file(window, p);
}

void PathGrants::note_document(const std::string& window, std::string_view path) {
  auto resolved = resolved_path(path);
  if (!resolved) return;
  {
    // This lock must end before grant_document_folder, because `add` takes the same non-recursive
    // mutex.
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    const bool own = std::any_of(it->second.begin(), it->second.end(),
                                 [&](const Entry& e) { return e.kind == Kind::file && e.path == *resolved; });
    if (!own) return;
  }
  // The folder the page sees the document in: the path's own parent, before links.
  const std::string lexical = lexically_normal(path);
  // The minimum of 1 keeps the slash of a document in the root: "/note.md" gives "/", "/d/note.md"
  // gives "/d".
  const std::string folder = lexical.substr(0, std::max<size_t>(lexical.rfind('/'), 1));
  grant_document_folder(window, folder);
  if (auto tree = resolved_path(folder)) {
    std::lock_guard lock(mutex_);
    // Only the latest document's folder is kept here, while the folder grants of earlier documents
    // stay in windows_.
    document_trees_[window] = std::move(*tree);
  }
}

// Only judges; nothing is granted here. The extension is tested on the resolved path, so a link
// named "a.md" that leads to "b.txt" is refused.
LinkedOpening PathGrants::linked_opening(const std::string& opener, std::string_view page) const {
  auto linked = query_value(page, "filepath");
  if (!linked || linked->empty()) return {};
  if ((*linked)[0] != '/') return {LinkedOpening::Kind::refuse, "cannot open " + *linked + ": not an absolute path"};
  auto real = resolved_path(*linked);
  if (!real) return {LinkedOpening::Kind::refuse, "cannot open " + *linked + ": the path cannot be resolved"};
  if (!is_linked_document(*real)) {
    const std::string leads = *real == lexically_normal(*linked) ? "" : " (it leads to " + *real + ")";
    return {LinkedOpening::Kind::refuse, "cannot open " + *linked + leads + ": not a Markdown or SVG file"};
  }
  std::lock_guard lock(mutex_);
  auto tree = document_trees_.find(opener);
  // The added slash keeps "/docs" from taking in "/docs-old/a.md". An opener with no noted
  // document has no tree, so its links end in `ask`.
  const bool inside = tree != document_trees_.end() &&
                      real->starts_with(tree->second == "/" ? tree->second : tree->second + "/");
  return {inside ? LinkedOpening::Kind::grant : LinkedOpening::Kind::ask, std::move(*real)};
}

// Forgetting first keeps a label that is used again from inheriting the grants or document tree of
// the window before it.
void PathGrants::window_opened(const std::string& window, const std::string& linked) {
  forget(window);
  if (!linked.empty()) grant_file(window, linked);
}

void PathGrants::forget(const std::string& window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
  document_trees_.erase(window);
}

// The access test comes first, so a read-only entry refuses writing even to its own path. A folder
// "/d" covers "/d" and "/d/a.md", but not "/d/sub/a.md" or "/d/.x"; a tree covers all of them.
bool PathGrants::covers(const Entry& e, const std::string& resolved, PathAccess need) {
  if (need == PathAccess::read_write && e.access != PathAccess::read_write) return false;
  if (resolved == e.path) return true;
  switch (e.kind) {
    case Kind::file: return false;
    case Kind::folder: return parent_of(resolved) == e.path && !name_of(resolved).starts_with('.');
    case Kind::tree: return resolved.starts_with(e.path == "/" ? e.path : e.path + "/");
  }
  return false;
}

// The path is resolved anew at each check, so a link changed since the grant is judged by where it
// leads now.
bool PathGrants::admits(const std::string& window, std::string_view path, PathAccess need) const {
  auto resolved = resolved_path(path);
  if (!resolved) return false;
  std::lock_guard lock(mutex_);
  for (const auto& e : every_window_)
    if (covers(e, *resolved, need)) return true;
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const Entry& e) { return covers(e, *resolved, need); });
}

}  // namespace orvane
