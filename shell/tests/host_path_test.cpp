// Path operations on POSIX paths and the two well-known folders.
#include "host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace orvane;

namespace {
// Folds each failure into "ERR" so that results and expectations compare as plain strings; the
// error's own wording is not checked.
std::string show(const Outcome<std::string>& o) { return o.ok() ? o.value() : "ERR"; }
}  // namespace

TEST(HostPath, LexicalOperations) {
  struct Case { std::string got, want; };
  // Join folds dots after putting the parts together: "/docs/", "./img" and "../x.png" give
  // "/docs/x.png", and surplus ".." stops at the root. Resolve starts afresh at a later absolute
  // part, and puts the working directory in front when no part is absolute.
  const std::vector<Case> cases = {
      {show(path_basename("/docs/a.md")), "a.md"},
      {show(path_basename("/docs/folder/")), "folder"},
      {show(path_basename("a.md")), "a.md"},
      {show(path_basename("/")), "ERR"},
      {show(path_basename("")), "ERR"},
      {show(path_dirname("/docs/a.md")), "/docs"},
      {show(path_dirname("/a.md")), "/"},
      {show(path_dirname("/docs//sub//")), "/docs"},
      {show(path_dirname("a.md")), "ERR"},
      {show(path_dirname("/")), "ERR"},
      {show(path_join({"/docs", "img/a.png"})), "/docs/img/a.png"},
      {show(path_join({"/docs/", "./img", "../x.png"})), "/docs/x.png"},
      {show(path_join({"/docs/sub", "../../../a"})), "/a"},
      {show(path_join({"rel", "a"})), "rel/a"},
      {show(path_join({"", ""})), "ERR"},
      {show(path_join({"/a", std::string("b\0c", 3)})), "ERR"},
      {show(path_resolve({"/docs/sub", "../a.md"}, "/cwd")), "/docs/a.md"},
      {show(path_resolve({"/docs", "/abs/./b"}, "/cwd")), "/abs/b"},
      {show(path_resolve({"x", "y"}, "/cwd")), "/cwd/x/y"},
      {show(path_resolve({"/a/b", "../../.."}, "/cwd")), "/"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(HostPath, DocumentDirFromXdgUserDirs) {
  auto dir = std::filesystem::temp_directory_path() / ("orvane-docdir-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "cfg");
  // Each call replaces the whole file, and the stream is closed before the next lookup reads it.
  auto write_dirs = [&](const std::string& body) { std::ofstream(dir / "cfg/user-dirs.dirs") << body; };
  std::map<std::string, std::string> vars{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}};
  // Looks names up in the map instead of the real environment, so the result doesn't depend on who
  // runs the test. The map is captured by reference, so a variable added later is seen too.
  EnvLookup env = [&](const char* n) -> std::optional<std::string> {
    auto it = vars.find(n);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
  write_dirs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(show(document_dir(env)), "/home/u/Dokumente");
  // The value expands to "/home/u/", which counts as the home folder in spite of its trailing
  // slash.
  write_dirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\n");  // set to home: disabled
  EXPECT_EQ(show(document_dir(env)), "ERR");
  // With no entry the fallback is "Documents" under the home folder, so this expects
  // "/home/u/Documents" not to exist on the machine.
  write_dirs("");
  EXPECT_EQ(show(document_dir(env)), "ERR");
  vars["XDG_DOCUMENTS_DIR"] = "/srv/docs";
  EXPECT_EQ(show(document_dir(env)), "/srv/docs");
  std::filesystem::remove_all(dir);
}

TEST(HostPath, DocumentDirWithoutAnEntryIsHomeDocumentsWhereItExists) {
  auto home = std::filesystem::temp_directory_path() / ("orvane-home-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  // No XDG_CONFIG_HOME is given in this test, so the settings are looked for in ".config" under
  // the home folder.
  std::filesystem::create_directories(home / ".config");
  EnvLookup env = [&](const char* n) -> std::optional<std::string> {
    if (std::string(n) == "HOME") return home.string();
    return std::nullopt;
  };
  const std::string docs = (home / "Documents").string();
  struct Case { const char* dirs; bool folder; std::string want; };  // dirs: user-dirs.dirs, or none
  // A missing file and a file without the documents entry are treated alike and lead to the
  // existing folder. An entry that names the home folder is a decision, so it gives an error even
  // though "Documents" exists.
  const std::vector<Case> cases = {
      {nullptr, false, "ERR"},
      {nullptr, true, docs},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", true, docs},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", true, "ERR"},  // the user turned the folder off
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Both the file and the folder are cleared first, so no row sees what the previous one set up.
    std::filesystem::remove(home / ".config/user-dirs.dirs");
    if (cases[i].dirs) std::ofstream(home / ".config/user-dirs.dirs") << cases[i].dirs;
    std::filesystem::remove_all(home / "Documents");
    if (cases[i].folder) std::filesystem::create_directory(home / "Documents");
    EXPECT_EQ(show(document_dir(env)), cases[i].want) << "case " << i;
  }
  std::filesystem::remove_all(home);
}

TEST(HostPath, ResourceDirIsTheExecutablesFolder) {
  // The result comes from the text of the path alone; the program need not exist there.
  EXPECT_EQ(show(resource_dir("/opt/orvane/bin/orvane")), "/opt/orvane/bin");
  EXPECT_EQ(show(resource_dir("")), "ERR");
}
