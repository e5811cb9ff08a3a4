// The files each window may reach through the file services and the asset
// scheme. A window starts with nothing; the host adds what it has reason to
// touch: the launch path it hands to the page, what the user chose in a dialog
// or dropped on the window, the folder (and its "image" folder) of a document
// the window read or wrote through such a path, the linked document or drawing
// a window was opened for, the user's documents folder and the program's
// resource folder once the host names them to the page. Everything else is
// refused. Paths are compared in their resolved form (symbolic links and ".."
// followed as the system follows them), so no link or ".." steps out of a grant.
// Safe to call from several threads at once.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_path.h"

namespace orvane {

enum class PathAccess { read, read_write };

struct LinkedOpening {
  enum class Kind { no_file, grant, ask, refuse };
  Kind kind = Kind::no_file;
  std::string path;  // grant, ask: the linked file with its links resolved; refuse: why
};

// The absolute path with symbolic links, "." and ".." resolved as the system resolves
// them; a part that does not exist yet is appended as it is. Nothing for a relative
// path, one holding NUL, or one whose missing part holds "..".
std::optional<std::string> resolved_path(std::string_view path);

class PathGrants {
 public:
  // ORVANE_TEST_FILE_ROOT (tests only): a folder whose whole tree every window may use.
  explicit PathGrants(const EnvLookup& env = {});

  // One file, exactly.
  void grant_file(const std::string& window, std::string_view path, PathAccess access = PathAccess::read_write);
  // A folder itself and the entries directly in it, hidden ones (".name") excepted.
  void grant_folder(const std::string& window, std::string_view folder, PathAccess access = PathAccess::read_write);
  // A document's folder and the "image" folder in it.
  void grant_document_folder(const std::string& window, std::string_view folder);
  // What the user chose in a dialog or dropped: a file exactly, a folder as a folder.
  void grant_chosen(const std::string& window, std::string_view path);
  // `path` was read or written as a document. When it was granted as a file of its own
  // (not only as an entry of a folder), its folder and image folder become granted.
  void note_document(const std::string& window, std::string_view path);
  // What a window that `opener` opens on `page` (the application page's address) may be
  // given: the file its "filepath" parameter names, when that file, with its symbolic
  // links resolved, is a Markdown document or a drawing (.md, .markdown, .svg) inside the
  // folder tree of the opener's document; the same file outside that tree only once the
  // user agrees to that real path; no file without the parameter. Anything else is refused.
  LinkedOpening linked_opening(const std::string& opener, std::string_view page) const;
  // A window the page opens starts afresh, with `linked` (a file linked_opening granted or
  // the user agreed to) as its only file, or nothing.
  void window_opened(const std::string& window, const std::string& linked = {});
  void forget(const std::string& window);

  bool admits(const std::string& window, std::string_view path, PathAccess need) const;

 private:
  enum class Kind { file, folder, tree };
  struct Entry {
    Kind kind;
    std::string path;  // resolved
    PathAccess access;
  };
  void add(const std::string& window, Kind kind, std::string_view path, PathAccess access);
  static bool covers(const Entry& e, const std::string& resolved, PathAccess need);

  mutable std::mutex mutex_;
  std::vector<Entry> every_window_;
  std::map<std::string, std::vector<Entry>, std::less<>> windows_;
  // The resolved folder of each window's document (as note_document learnt it): links
  // inside its tree open without a question.
  std::map<std::string, std::string, std::less<>> document_trees_;
};

}  // namespace orvane
