// Bridge request routing: each service operation's result and failure shape,
// grant refusals that change nothing, and the hand-off of dialog and window
// operations to the platform layer.
#include "bridge_services.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app.h"
#include "base64.h"
#include "embedded_table.h"
#include "file_table.h"

using namespace orvane;
using json = nlohmann::json;

namespace {

// Records each typed call as "<window> <operation> <arguments the page gave>".
struct FakePlatform : PlatformServices {
  // In call order. Tests compare the whole list, so a call too many shows up just like a missing
  // one.
  std::vector<std::string> seen;
  // The fixed result "platform" lets a test tell that the answer came from this layer. The JSON
  // type sorts object keys, so the recorded text does not depend on the order in which arguments
  // were given.
  InvokeResult note(const std::string& window, const std::string& op, const json& args) {
    seen.push_back(window + " " + op + " " + args.dump());
    return InvokeResult::ok("platform");
  }
  InvokeResult set_title(const std::string& w, const std::string& title) override {
    return note(w, "window.set_title", {{"title", title}});
  }
  InvokeResult set_fullscreen(const std::string& w, bool on) override {
    return note(w, "window.set_fullscreen", {{"fullscreen", on}});
  }
  InvokeResult is_fullscreen(const std::string& w) override { return note(w, "window.is_fullscreen", json::object()); }
  InvokeResult start_dragging(const std::string& w) override { return note(w, "window.start_dragging", json::object()); }
  InvokeResult toggle_maximize(const std::string& w) override {
    return note(w, "window.internal_toggle_maximize", json::object());
  }
  InvokeResult file_dialog(const std::string& w, const FileDialogRequest& r) override {
    const bool saving = r.kind == FileDialogRequest::Kind::save;
    // Keys are added only for values that were given, so a bare request is recorded with {}.
    // Filters are recorded by their number, not their content.
    json args = json::object();
    if (!r.default_path.empty()) args["defaultPath"] = r.default_path;
    if (!r.filters.empty()) args["filters"] = r.filters.size();
    return note(w, saving ? "dialog.save" : "dialog.open", args);
  }
  InvokeResult create_window(const std::string& w, const WindowConfig& c) override {
    return note(w, "webview.create_webview_window", {{"label", c.label}, {"url", c.page}});
  }
  std::optional<std::string> dialogs_unavailable() override { return std::nullopt; }
  // No window is passed here, so the entry starts with a space: " process.exit {}".
  InvokeResult exit_application() override { return note("", "process.exit", json::object()); }
};

// The five host services as setup_app registers them, on an application of its own.
struct InstalledServices {
  // The order matters: the registry has to be managed before the build, and the platform attached
  // before the services register. The registration error is kept instead of checked, because some
  // tests expect one.
  explicit InstalledServices(PlatformServices& platform) {
    AppBuilder builder;
    builder.manage<HostServiceRegistry>();
    app = builder.build({app_config(), FileTable(orvane_fixture_files()), {}, {}});
    app->state<HostServiceRegistry>().attach(platform);
    error = register_host_services(*app, host_services());
  }
  // The reference points into the application's state and is valid as long as this object lives.
  const ServiceTable& table() const { return app->state<HostServiceRegistry>().table(); }
  std::unique_ptr<App> app;
  std::optional<std::string> error;
};

class BridgeServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes running side by side apart; a folder left by an
    // earlier run is removed first.
    dir_ = std::filesystem::temp_directory_path() / ("orvane-bridge-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The leading byte order mark makes the two read operations differ: reading as text drops it,
    // reading as bytes keeps it.
    std::ofstream(at("a.md"), std::ios::binary) << "\xEF\xBB\xBFhello";
    env_.cwd = "/home/u/proj";
    env_.executable = "/opt/orvane/orvane";
    // Every other variable counts as unset, so results do not depend on the machine the test runs
    // on.
    env_.env = [](const char* n) -> std::optional<std::string> {
      if (std::string(n) == "XDG_DOCUMENTS_DIR") return "/home/u/Docs";
      return std::nullopt;
    };
    // Starts no program: the command line is recorded and reported as started and ended with
    // status 0, so the launcher chain stops after its first entry.
    env_.spawn = [this](const std::vector<std::string>& argv) {
      spawned_.push_back(argv);
      return SpawnResult{true, 0, ""};
    };
    // The test folder is open to every window, as the test switch of the host opens it.
    paths_ = std::make_unique<PathGrants>([this](const char* n) -> std::optional<std::string> {
      if (std::string(n) == "ORVANE_TEST_FILE_ROOT") return dir_.string();
      return std::nullopt;
    });
    // env_ holds a plain pointer, while paths_ owns the grants and has to outlive each call made
    // with them.
    env_.paths = paths_.get();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& n) const { return (dir_ / n).string(); }
  // Reads in binary so that bytes compare exactly; a missing file gives an empty string.
  std::string get(const std::string& n) const {
    std::ifstream in(at(n), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The page kind is passed in directly, so a test can act as a remote page while the address in
  // the request stays the same.
  InvokeResult call(const std::string& op, json args, PageKind page = PageKind::local,
                    const std::string& window = "main") {
    return run_service({window, "host://localhost/index.html", op, std::move(args)}, page, env_, platform_,
                       services_.table());
  }
  // Puts results and failures into one string, so a table row can state either. A text result
  // keeps its JSON quotes.
  static std::string show(const InvokeResult& r) { return r.succeeded() ? r.value->dump() : "ERR " + r.error; }

  std::filesystem::path dir_;
  std::unique_ptr<PathGrants> paths_;
  ServiceEnv env_;
  FakePlatform platform_;
  // Has to stand after platform_, which its initializer hands on: members are built in the order
  // of declaration and destroyed in reverse.
  InstalledServices services_{platform_};
  std::vector<std::vector<std::string>> spawned_;
};

}  // namespace

TEST_F(BridgeServices, OperationsTable) {
  struct Case { std::string op; json args; std::string want; };  // want: exact dump, or "ERR <part>"
  // The rows run in order in one folder, and some build on earlier ones: w.md and b.bin are
  // written first, and the refused writes after them must leave their content alone. p/q fails
  // because p is missing and recursive was not given. path.join turns /d and img/../a.png into
  // /d/a.png; path.resolve starts from the working folder, so docs and ../a.md under /home/u/proj
  // give /home/u/proj/a.md.
  const std::vector<Case> cases = {
      {"fs.read_text_file", {{"path", at("a.md")}}, R"("hello")"},
      {"fs.read_text_file", {{"path", at("none.md")}}, "ERR No such file or directory"},
      {"fs.read_text_file", json::object(), "ERR invalid args `path`"},
      {"fs.read_text_file", {{"path", 7}}, "ERR invalid args `path`"},
      {"fs.read_file", {{"path", at("a.md")}}, json(base64_encode("\xEF\xBB\xBFhello")).dump()},
      {"fs.exists", {{"path", at("a.md")}}, "true"},
      {"fs.exists", {{"path", at("b.md")}}, "false"},
      {"fs.mkdir", {{"path", at("x/y/image")}, {"recursive", true}}, "null"},
      {"fs.mkdir", {{"path", at("p/q")}}, "ERR No such file or directory"},
      {"fs.mkdir", {{"path", at("p/q")}, {"recursive", "yes"}}, "ERR invalid args `recursive`"},
      {"fs.write_text_file", {{"path", at("w.md")}, {"text", "é"}}, "null"},
      {"fs.write_text_file", {{"path", at("w.md")}}, "ERR invalid args `text`"},
      {"fs.write_text_file", {{"path", at("no/dir/w.md")}, {"text", "x"}}, "ERR No such file or directory"},
      {"fs.write_file", {{"path", at("b.bin")}, {"data", "AP8="}}, "null"},
      {"fs.write_file", {{"path", at("b.bin")}, {"data", "not base64!"}}, "ERR invalid args `data`"},
      {"path.basename", {{"path", "/d/a.md"}}, R"("a.md")"},
      {"path.dirname", {{"path", "/d/a.md"}}, R"("/d")"},
      {"path.dirname", {{"path", "a.md"}}, "ERR has no parent"},
      {"path.join", {{"paths", {"/d", "img/../a.png"}}}, R"("/d/a.png")"},
      {"path.join", {{"paths", "/d"}}, "ERR invalid args `paths`"},
      {"path.resolve", {{"paths", {"docs", "../a.md"}}}, R"("/home/u/proj/a.md")"},
      {"path.resolve_directory", {{"directory", "document"}}, R"("/home/u/Docs")"},
      {"path.resolve_directory", {{"directory", "resource"}}, R"("/opt/orvane")"},
      {"path.resolve_directory", {{"directory", "cache"}}, "ERR unknown folder"},
      {"event.listen", {{"event", "host://drag-drop"}}, "null"},
      {"shell.open", {{"path", "https://example.org/"}}, "null"},
      {"shell.open", {{"path", "javascript:x"}}, "ERR unsupported address"},
      {"dialog.save", {{"defaultPath", "/d/a.md"}}, R"("platform")"},
      {"window.set_title", {{"title", "T"}}, R"("platform")"},
      {"fs.remove", {{"path", at("a.md")}}, "ERR fs.remove not allowed"},
      {"fs.read_text_file_lines", {{"path", at("a.md")}}, "ERR not allowed"},
      {"window.close", json::object(), "ERR window.close not allowed"},
      {"process.exit", json::object(), "ERR not allowed"},
      {"path.normalize", {{"path", "/a"}}, "ERR not offered"},  // granted, not offered
  };
  for (const auto& c : cases) {
    auto got = show(call(c.op, c.args));
    // The part after the four characters of the marker may stand anywhere in the error, so a row
    // need not repeat the full message.
    if (c.want.starts_with("ERR ")) {
      EXPECT_TRUE(got.starts_with("ERR ") && got.find(c.want.substr(4)) != std::string::npos)
          << c.op << " " << c.args.dump() << " -> " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.op << " " << c.args.dump();
    }
  }
  EXPECT_EQ(get("w.md"), "\xC3\xA9");
  // The length is given because the content starts with a NUL, where a plain literal would end.
  EXPECT_EQ(get("b.bin"), std::string("\x00\xFF", 2));
  EXPECT_TRUE(std::filesystem::is_directory(at("x/y/image")));
  // Of the two shell.open rows only the https one may reach the launcher. Index 1 is the argument
  // after the program's name.
  ASSERT_EQ(spawned_.size(), 1u);
  EXPECT_EQ(spawned_[0][1], "https://example.org/");
  // Only the two granted dialog and window rows may arrive here; window.close and process.exit
  // were refused before the platform was asked.
  EXPECT_EQ(platform_.seen, (std::vector<std::string>{R"(main dialog.save {"defaultPath":"/d/a.md"})",
                                                      R"(main window.set_title {"title":"T"})"}));
}

TEST_F(BridgeServices, RefusedRequestsChangeNothing) {
  for (auto page : {PageKind::remote}) {
    // The path lies in the folder opened to every window, so the refusal comes from the page being
    // remote and not from a missing path grant.
    EXPECT_TRUE(show(call("fs.write_text_file", {{"path", at("a.md")}, {"text", "x"}}, page)).find("not allowed") != std::string::npos);
    EXPECT_TRUE(show(call("dialog.open", json::object(), page)).find("not allowed") != std::string::npos);
  }
  // Reads the file back from disk, so a write that took place before the refusal was reported
  // would show.
  EXPECT_EQ(get("a.md"), "\xEF\xBB\xBFhello");
  EXPECT_TRUE(platform_.seen.empty());
  // Later windows are granted like the main one.
  for (const char* w : {"win_1", "editor-2", "svg-editor-3"})
    EXPECT_EQ(show(call("fs.exists", {{"path", at("a.md")}}, PageKind::local, w)), "true") << w;
}

// Registration sets each service up with its request handlers, in order; a
// service that cannot be set up (dialogs without a display) stops the ones
// after it, whose operations are then not offered.
TEST(HostServices, TheFiveInTheirOrderEachSetsUpItsHandlers) {
  std::vector<std::string> names;
  for (const auto& s : orvane::host_services()) names.emplace_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"file system", "dialogs", "shell-open", "process",
                                             "operating-system information"}));

  // Differs from its base only in the answer that registration asks for, which makes the second of
  // the five services fail.
  struct NoDisplay : FakePlatform {
    std::optional<std::string> dialogs_unavailable() override { return "no display"; }
  };
  // The part before the first dot: fs.read_file gives fs.
  auto service_of = [](const std::string& op) { return op.substr(0, op.find('.')); };
  // Drops a name only when it repeats the one just before, so it lists each service once as long
  // as operations() keeps a service's entries together. The expected list is in alphabetical
  // order, not in the order of registration.
  auto services_in = [&](const ServiceTable& t) {
    std::vector<std::string> out;
    for (const auto& op : t.operations())
      if (out.empty() || out.back() != service_of(op)) out.push_back(service_of(op));
    return out;
  };

  FakePlatform shown;
  InstalledServices all(shown);
  EXPECT_EQ(all.error, std::nullopt);
  EXPECT_EQ(services_in(all.table()), (std::vector<std::string>{"dialog", "fs", "os", "process", "shell"}));
  // Checks single operations too, since the list of services would look the same with one of their
  // handlers missing.
  for (const char* op : {"fs.read_text_file", "fs.read_file", "fs.write_text_file", "fs.write_file", "fs.exists",
                         "fs.mkdir", "dialog.open", "dialog.save", "shell.open", "process.exit", "os.platform"})
    EXPECT_TRUE(all.table().find(op)) << op;

  NoDisplay hidden;
  InstalledServices stopped(hidden);
  // The service's name goes before the platform's own text, as with every registration failure.
  EXPECT_EQ(stopped.error, "dialogs: no display");
  // The file system service came first and stays registered; a later failure does not undo it.
  EXPECT_EQ(services_in(stopped.table()), (std::vector<std::string>{"fs"}));
  ServiceEnv env;
  PathGrants paths;
  // Gives the main window read access to /, so that fs.exists can succeed and show that the
  // service set up before the failure still works.
  paths.grant_file("main", "/", PathAccess::read);
  env.paths = &paths;
  auto ask = [&](const std::string& op, json args) {
    return run_service({"main", "host://localhost/index.html", op, std::move(args)}, PageKind::local, env, hidden,
                       stopped.table());
  };
  EXPECT_TRUE(ask("fs.exists", {{"path", "/"}}).succeeded());
  for (const char* op : {"dialog.open", "shell.open"}) {
    // Both operations get the same argument. The answer must be that they are not offered,
    // although this page and window may use them when their services are registered.
    auto r = ask(op, {{"path", "https://example.org/"}});
    EXPECT_EQ(r.error, std::string(op) + " is not offered by this host");
  }
  EXPECT_TRUE(hidden.seen.empty());

  // Without a platform layer the dialogs cannot be set up either.
  AppBuilder builder;
  builder.manage<HostServiceRegistry>();
  // Nothing is attached to the registry here, which gives another error than a platform that
  // reports having no display.
  auto bare = builder.build({app_config(), FileTable(orvane_fixture_files()), {}, {}});
  EXPECT_EQ(register_host_services(*bare, host_services()), "dialogs: no platform layer to show dialogs");

  // A service whose operation is taken already fails instead of replacing it.
  ServiceTable table;
  // An empty handler is enough, as the test looks only at whether the name is free.
  EXPECT_EQ(table.add("fs.exists", {}), std::nullopt);
  EXPECT_EQ(table.add("fs.exists", {}), "fs.exists is registered twice");
}

TEST_F(BridgeServices, PathsHoldingNulAreRefusedForEveryOperation) {
  // The NUL is added as a string of length 1, since inside a literal it would end the text. Cut at
  // the NUL, the path would name the existing a.md, so an operation that missed the check would
  // read or overwrite a real file.
  const std::string nul = at("a.md") + std::string(1, '\0') + "x";
  // Covers the operations that only compute on paths as well as those that touch the disk, and in
  // path.join and path.resolve the NUL stands in different places of the list.
  const std::vector<std::pair<std::string, json>> cases = {
      {"fs.read_text_file", {{"path", nul}}},          {"fs.read_file", {{"path", nul}}},
      {"fs.write_text_file", {{"path", nul}, {"text", "x"}}}, {"fs.write_file", {{"path", nul}, {"data", "AA=="}}},
      {"fs.exists", {{"path", nul}}},                  {"fs.mkdir", {{"path", nul}, {"recursive", true}}},
      {"path.basename", {{"path", nul}}},              {"path.dirname", {{"path", nul}}},
      {"path.join", {{"paths", {"/d", nul}}}},         {"path.resolve", {{"paths", {nul, "b"}}}},
      {"shell.open", {{"path", "/tmp/a.pdf" + std::string(1, '\0') + ".sh"}}},
      {"dialog.save", {{"defaultPath", nul}}},
  };
  for (const auto& [op, args] : cases) {
    auto got = show(call(op, args));
    EXPECT_TRUE(got.starts_with("ERR ") && got.find("NUL character") != std::string::npos) << op << " -> " << got;
  }
  // The write rows aimed at this file when cut at the NUL; its unchanged content shows that they
  // were refused before any write.
  EXPECT_EQ(get("a.md"), "\xEF\xBB\xBFhello");
  EXPECT_TRUE(spawned_.empty());
  EXPECT_TRUE(platform_.seen.empty());
}

TEST(BridgeRouting, NamesAndPageKinds) {
  EXPECT_TRUE(is_service_operation("fs.read_file"));
  // A host command, which goes to the application's own handler instead of the service table.
  EXPECT_FALSE(is_service_operation("get_launch_path"));
  EXPECT_EQ(page_kind("host://localhost/index.html?x", "host://localhost"), PageKind::local);
  // The host name continues after localhost, so comparing the start of the text alone would
  // wrongly take this page for a local one.
  EXPECT_EQ(page_kind("host://localhost.evil/index.html", "host://localhost"), PageKind::remote);
  EXPECT_EQ(page_kind("https://example.org/", "host://localhost"), PageKind::remote);
  // A page without an address counts as remote, the kind with fewer rights.
  EXPECT_EQ(page_kind("", "host://localhost"), PageKind::remote);
}

TEST(Base64, RoundTripsAndRejectsBadText) {
  // Lengths 0 to 3 cover each padding: none, two signs, one sign, and none again. The last value
  // has its length given because it begins with a NUL.
  for (std::string s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("\0\xff\x80", 3)})
    EXPECT_EQ(base64_decode(base64_encode(s)), s);
  // The bytes 00 FF 80 fill one group, AP+A; the remaining 0A gives Cg and two padding signs. The
  // plus sign shows that the standard alphabet is used.
  EXPECT_EQ(base64_encode(std::string("\0\xff\x80\n", 4)), "AP+ACg==");
  // In turn: a group cut short, padding inside a group, three padding signs, characters outside
  // the alphabet, and more data after the padding.
  for (const char* bad : {"A", "AB=C", "A===", "@@@@", "AA==AA=="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}
