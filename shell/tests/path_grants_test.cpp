// Per-window file grants: what each road grants (a file, a folder with its direct
// entries, a document's folder with its image folder, a linked document of a new
// window, inside its opener's document tree or agreed to), what stays refused (other windows, subfolders, hidden entries, links
// and ".." stepping out, writes to read-only grants), and the whole request road:
// a page's file operations refused outside its grants, and the grants a window
// learns from a dialog, a launch path, a document it read and the folders the
// host names; a closed window keeps nothing.
#include "path_grants.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app.h"
#include "bridge_services.h"
#include "commands.h"
#include "embedded_table.h"
#include "file_table.h"
#include "window_closed.h"

using namespace orvane;
using json = nlohmann::json;
namespace fsys = std::filesystem;

namespace {

class Grants : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fsys::temp_directory_path() / ("orvane-grants-" + std::to_string(::getpid()));
    fsys::remove_all(root_);
    for (const char* d : {"docs/image", "docs/sub", "other", "home/.ssh"}) fsys::create_directories(root_ / d);
    for (const char* f : {"docs/a.md", "docs/b.md", "docs/.secret", "docs/image/p.png", "docs/sub/c.md",
                          "other/x.md", "other/pic.svg", "home/.bashrc", "home/.ssh/id_rsa", "home/notes.md"})
      std::ofstream(at(f)) << "text\n";
    fsys::create_symlink(root_ / "other", root_ / "docs" / "out");      // a folder link leading out
    fsys::create_symlink(root_ / "other/x.md", root_ / "docs" / "x.md");  // a file link leading out
  }
  void TearDown() override { fsys::remove_all(root_); }
  std::string at(const std::string& rel) const { return (root_ / rel).string(); }
  bool reads(const std::string& window, const std::string& rel) const { return paths_.admits(window, at(rel), PathAccess::read); }
  bool writes(const std::string& window, const std::string& rel) const {
    return paths_.admits(window, at(rel), PathAccess::read_write);
  }

  fsys::path root_;
  PathGrants paths_;
};

}  // namespace

TEST_F(Grants, EachRoadGrantsItsOwnPathsToItsOwnWindow) {
  paths_.grant_file("main", at("docs/a.md"));
  paths_.grant_document_folder("win_1", at("docs"));
  paths_.grant_folder("win_2", at("docs"), PathAccess::read);
  paths_.grant_chosen("win_3", at("other"));  // a chosen folder
  struct Case { const char* window; const char* path; bool read, write; };
  const std::vector<Case> cases = {
      {"main", "docs/a.md", true, true},          {"main", "docs/b.md", false, false},
      {"editor-9", "docs/a.md", false, false},    // another window has nothing
      {"win_1", "docs", true, true},              {"win_1", "docs/b.md", true, true},
      {"win_1", "docs/new.md", true, true},       // a file still to be made in the folder
      {"win_1", "docs/image", true, true},        {"win_1", "docs/image/p.png", true, true},
      {"win_1", "docs/image/new.png", true, true},
      {"win_1", "docs/sub/c.md", false, false},   // only the folder's own entries
      {"win_1", "docs/.secret", false, false},    // hidden entries are not part of a folder grant
      {"win_1", "docs/out/x.md", false, false},   // a link to a folder outside
      {"win_1", "docs/x.md", false, false},       // a link to a file outside
      {"win_1", "docs/image/../../other/x.md", false, false},
      {"win_1", "docs/sub/../b.md", true, true},  // ".." inside the grant
      {"win_1", "docs/nope/../b.md", false, false},  // ".." after a missing part is not guessed
      {"win_1", "other/x.md", false, false},
      {"win_2", "docs/b.md", true, false},        // read only
      {"win_3", "other/x.md", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reads(c.window, c.path), c.read) << c.window << " reads " << c.path;
    EXPECT_EQ(writes(c.window, c.path), c.write) << c.window << " writes " << c.path;
  }
  for (const std::string& bad : std::vector<std::string>{"", "docs/a.md", "/", "/etc/passwd", at("docs/a.md") + std::string(1, '\0')})
    EXPECT_FALSE(paths_.admits("main", bad, PathAccess::read)) << bad;
}

TEST_F(Grants, OnlyADocumentOfItsOwnOpensItsFolder) {
  paths_.grant_file("main", at("home/notes.md"));
  paths_.note_document("main", at("docs/a.md"));  // not granted: nothing follows
  EXPECT_FALSE(reads("main", "docs/b.md"));
  paths_.note_document("main", at("home/notes.md"));
  EXPECT_TRUE(writes("main", "home/image/new.png"));
  EXPECT_TRUE(reads("main", "home/notes.md"));
  EXPECT_FALSE(reads("main", "home/.bashrc"));
  EXPECT_FALSE(reads("main", "home/.ssh/id_rsa"));
  // A sibling read through the folder grant does not open further folders.
  fsys::create_directories(root_ / "home/image");
  std::ofstream(at("home/image/deeper.md")) << "x";
  paths_.note_document("main", at("home/image/deeper.md"));
  EXPECT_FALSE(reads("main", "home/image/image/x.png"));
}

// A window opened on a linked file: granted without a question only when the link,
// its symbolic links resolved, names a document or drawing inside the opener's
// document tree; outside it the user is asked about the real path; anything that is
// no document is refused; without a link the window gets nothing.
TEST_F(Grants, ALinkedFileIsGrantedInsideTheDocumentTreeAndAskedForOutside) {
  fsys::create_symlink(root_ / "home/.ssh/id_rsa", root_ / "docs" / "key.md");  // a document name leading to a key
  std::ofstream(at("docs/sub/pic.svg")) << "<svg/>";
  paths_.grant_file("main", at("docs/a.md"));
  paths_.note_document("main", at("docs/a.md"));
  const auto enc = [](std::string p) {
    std::string out;
    for (char c : p) out += c == '/' ? std::string("%2F") : c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  };
  const auto real = [&](const char* rel) { return *resolved_path(at(rel)); };
  using K = LinkedOpening::Kind;
  struct Case { std::string opener, page; K kind; std::string path; };
  const std::vector<Case> cases = {
      {"main", "index.html?filepath=" + enc(at("docs/b.md")), K::grant, real("docs/b.md")},
      {"main", "index.html?filepath=" + enc(at("docs/sub/c.md")), K::grant, real("docs/sub/c.md")},
      {"main", "index.html?mode=svg&filepath=" + enc(at("docs/sub/pic.svg")), K::grant, real("docs/sub/pic.svg")},
      {"main", "index.html?filepath=" + enc(at("docs/sub/../b.md")), K::grant, real("docs/b.md")},
      {"main", "index.html?filepath=" + enc(at("docs/new.md")), K::grant, real("docs") + "/new.md"},
      {"main", "index.html?filepath=" + enc(at("docs/x.md")), K::ask, real("other/x.md")},       // a link out
      {"main", "index.html?filepath=" + enc(at("docs/out/x.md")), K::ask, real("other/x.md")},   // a folder link out
      {"main", "index.html?filepath=" + enc(at("docs/../other/x.md")), K::ask, real("other/x.md")},
      {"main", "index.html?mode=svg&filepath=" + enc(at("other/pic.svg")), K::ask, real("other/pic.svg")},
      {"editor-9", "index.html?filepath=" + enc(at("docs/b.md")), K::ask, real("docs/b.md")},  // no document
      {"main", "index.html?filepath=" + enc(at("docs/key.md")), K::refuse, ""},
      {"main", "index.html?filepath=" + enc(at("home/.ssh/id_rsa")), K::refuse, ""},
      {"main", "index.html?filepath=" + enc(at("docs/.secret")), K::refuse, ""},
      {"main", "index.html?filepath=docs/b.md", K::refuse, ""},  // relative
      {"main", "index.html?file=" + enc(at("docs/b.md")), K::no_file, ""},
      {"main", "index.html", K::no_file, ""},
  };
  for (const auto& c : cases) {
    const LinkedOpening got = paths_.linked_opening(c.opener, c.page);
    EXPECT_EQ(got.kind, c.kind) << c.opener << " " << c.page << ": " << got.path;
    if (c.kind != K::refuse) EXPECT_EQ(got.path, c.path) << c.page;
  }
  EXPECT_NE(paths_.linked_opening("main", "index.html?filepath=" + enc(at("docs/key.md"))).path.find(real("home/.ssh/id_rsa")),
            std::string::npos);  // the refusal names where the link leads

  paths_.window_opened("editor-1", real("other/x.md"));
  EXPECT_TRUE(writes("editor-1", "other/x.md"));
  EXPECT_FALSE(reads("editor-1", "other/pic.svg"));
  paths_.window_opened("editor-1");  // a label used again starts afresh
  EXPECT_FALSE(reads("editor-1", "other/x.md"));
  paths_.forget("main");
  EXPECT_EQ(paths_.linked_opening("main", "index.html?filepath=" + enc(at("docs/b.md"))).kind, K::ask);
}

TEST(GrantsTestRoot, TheTestSwitchOpensOneTreeToEveryWindow) {
  const auto root = fsys::temp_directory_path() / ("orvane-grant-root-" + std::to_string(::getpid()));
  fsys::create_directories(root / "a/b");
  PathGrants paths([&](const char* n) -> std::optional<std::string> {
    if (std::string(n) == "ORVANE_TEST_FILE_ROOT") return root.string();
    return std::nullopt;
  });
  EXPECT_TRUE(paths.admits("any", (root / "a/b/new/deeper.md").string(), PathAccess::read_write));
  EXPECT_TRUE(paths.admits("any", root.string(), PathAccess::read));
  EXPECT_FALSE(paths.admits("any", root.string() + "-sibling/x", PathAccess::read));
  EXPECT_FALSE(paths.admits("any", (root / "../x").string(), PathAccess::read));
  EXPECT_FALSE(PathGrants().admits("any", (root / "a").string(), PathAccess::read));
  fsys::remove_all(root);
}

namespace {

// Every dialog answers `answer`; the window operations do nothing.
struct DialogPlatform : PlatformServices {
  json answer;
  InvokeResult file_dialog(const std::string&, const FileDialogRequest&) override { return InvokeResult::ok(answer); }
  InvokeResult set_title(const std::string&, const std::string&) override { return InvokeResult::ok(nullptr); }
  InvokeResult set_fullscreen(const std::string&, bool) override { return InvokeResult::ok(nullptr); }
  InvokeResult is_fullscreen(const std::string&) override { return InvokeResult::ok(false); }
  InvokeResult start_dragging(const std::string&) override { return InvokeResult::ok(nullptr); }
  InvokeResult toggle_maximize(const std::string&) override { return InvokeResult::ok(nullptr); }
  InvokeResult create_window(const std::string&, const WindowConfig&) override { return InvokeResult::ok(nullptr); }
  std::optional<std::string> dialogs_unavailable() override { return std::nullopt; }
  InvokeResult exit_application() override { return InvokeResult::ok(nullptr); }
};

}  // namespace

TEST_F(Grants, ThePageReachesOnlyWhatItsWindowWasGiven) {
  ServiceEnv env;
  env.paths = &paths_;
  env.env = [this](const char* n) -> std::optional<std::string> {
    if (std::string(n) == "XDG_DOCUMENTS_DIR") return at("docs");
    return std::nullopt;
  };
  env.executable = at("other/orvane");
  DialogPlatform platform;
  AppBuilder builder;
  builder.manage<HostServiceRegistry>();
  auto app = builder.build({app_config(), FileTable(orvane_fixture_files()), {}, {}});
  app->state<HostServiceRegistry>().attach(platform);
  ASSERT_EQ(register_host_services(*app, host_services()), std::nullopt);
  const ServiceTable& services = app->state<HostServiceRegistry>().table();
  const auto call = [&](const std::string& window, const std::string& op, json args) {
    auto r = run_service({window, "host://localhost/index.html", op, std::move(args)}, PageKind::local, env, platform,
                         services);
    return r.succeeded() ? r.value->dump() : "ERR " + r.error;
  };
  const std::string refused = "ERR fs.read_text_file not allowed: the operation is not granted to this page";
  // Nothing granted: every file, wherever, is refused; nothing is written.
  EXPECT_EQ(call("main", "fs.read_text_file", {{"path", "/etc/passwd"}}), refused);
  EXPECT_EQ(call("main", "fs.read_text_file", {{"path", at("home/.ssh/id_rsa")}}), refused);
  EXPECT_TRUE(call("main", "fs.write_text_file", {{"path", at("home/.bashrc")}, {"text", "x"}}).find("not allowed") != std::string::npos);
  EXPECT_TRUE(call("main", "fs.exists", {{"path", at("home/notes.md")}}).find("not allowed") != std::string::npos);
  // An open dialog's choice is granted, and reading it opens its folder.
  platform.answer = at("home/notes.md");
  EXPECT_EQ(call("main", "dialog.open", json::object()), json(at("home/notes.md")).dump());
  EXPECT_EQ(call("main", "fs.read_text_file", {{"path", at("home/notes.md")}}), R"("text\n")");
  EXPECT_EQ(call("main", "fs.mkdir", {{"path", at("home/image")}, {"recursive", true}}), "null");
  EXPECT_EQ(call("main", "fs.write_file", {{"path", at("home/image/p.png")}, {"data", "AA=="}}), "null");
  EXPECT_EQ(call("main", "fs.read_text_file", {{"path", at("home/.bashrc")}}), refused);
  EXPECT_EQ(call("win_1", "fs.read_text_file", {{"path", at("home/notes.md")}}), refused);
  // A save dialog's new file: granted, written, its folder opened.
  platform.answer = at("other/new.md");
  call("win_1", "dialog.save", json::object());
  EXPECT_EQ(call("win_1", "fs.write_text_file", {{"path", at("other/new.md")}, {"text", "new"}}), "null");
  EXPECT_EQ(call("win_1", "fs.read_text_file", {{"path", at("other/x.md")}}), R"("text\n")");
  // The documents folder, once the host names it, with its image folder; the resource folder, to read.
  EXPECT_EQ(call("win_2", "path.resolve_directory", {{"directory", "document"}}), json(at("docs")).dump());
  EXPECT_EQ(call("win_2", "fs.exists", {{"path", at("docs/image/p.png")}}), "true");
  EXPECT_EQ(call("win_2", "fs.read_text_file", {{"path", at("docs/sub/c.md")}}), refused);
  EXPECT_EQ(call("win_3", "path.resolve_directory", {{"directory", "resource"}}), json(at("other")).dump());
  EXPECT_EQ(call("win_3", "fs.read_text_file", {{"path", at("other/x.md")}}), R"("text\n")");
  EXPECT_TRUE(call("win_3", "fs.write_text_file", {{"path", at("other/x.md")}, {"text", "x"}}).find("not allowed") != std::string::npos);
  std::ifstream x(at("other/x.md"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(x), {}), "text\n");
}

TEST_F(Grants, TheLaunchPathIsGrantedToTheWindowItIsHandedTo) {
  CommandEnv env;
  env.launch_path = [this] { return std::optional<std::string>(at("home/notes.md")); };
  env.paths = &paths_;
  env.window = "win_7";
  ASSERT_TRUE(run_host_command("get_launch_path", json::object(), env).succeeded());
  EXPECT_TRUE(writes("win_7", "home/notes.md"));
  EXPECT_FALSE(reads("main", "home/notes.md"));
}

TEST_F(Grants, AClosedWindowTakesItsGrantsAlongAndLeavesTheOthers) {
  AppBuilder builder;
  builder.manage<PathGrants>();
  auto app = builder.build({app_config(), FileTable(orvane_fixture_files()), {}, {}});
  auto& grants = app->state<PathGrants>();
  grants.grant_file("win_1", at("docs/a.md"));
  grants.grant_folder("win_1", at("other"));
  grants.grant_file("win_2", at("docs/a.md"));
  window_closed(*app, "win_1");
  EXPECT_FALSE(grants.admits("win_1", at("docs/a.md"), PathAccess::read));
  EXPECT_FALSE(grants.admits("win_1", at("other/x.md"), PathAccess::read));
  EXPECT_TRUE(grants.admits("win_2", at("docs/a.md"), PathAccess::read_write));
  window_closed(*app, "never-opened");  // nothing to take: no harm
  EXPECT_TRUE(grants.admits("win_2", at("docs/a.md"), PathAccess::read));
}
