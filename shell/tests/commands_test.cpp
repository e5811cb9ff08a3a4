// The host commands through their dispatcher, with a fake spawner standing in for
// the launchers: dispatch by exact name, argument checks, the launcher chain
// and the refusals before it (only documents and images, judged by content).
#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace orvane;
using json = nlohmann::json;

namespace {

struct FakeSpawner {
  std::map<std::string, SpawnResult> by_program;  // absent: cannot be started
  std::vector<std::vector<std::string>> calls;
  Spawner fn() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      auto it = by_program.find(argv[0]);
      if (it == by_program.end()) return SpawnResult{false, 0, "No such file or directory"};
      return it->second;
    };
  }
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("orvane-cmd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    doc_ = (dir_ / "a.md").string();
    std::ofstream(doc_) << "x";
    env_.spawn = spawner_.fn();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  InvokeResult open(const json& args) { return run_host_command("open_local_file", args, env_); }
  std::filesystem::path dir_;
  std::string doc_;
  FakeSpawner spawner_;
  CommandEnv env_;
};

}  // namespace

TEST_F(Commands, LaunchPathIsACopyOrNull) {
  EXPECT_EQ(run_host_command("get_launch_path", json::object(), env_).value->dump(), "null");
  env_.launch_path = [] { return std::optional<std::string>("/d/a \"b\".md"); };
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(run_host_command("get_launch_path", {{"ignored", 1}}, env_).value->dump(), R"("/d/a \"b\".md")");
  env_.launch_path = [] { return std::optional<std::string>(""); };
  EXPECT_EQ(run_host_command("get_launch_path", json::object(), env_).value->dump(), R"("")");
}

TEST_F(Commands, UnknownNamesAndBadArgumentsFailWithoutRunningAnything) {
  for (const char* name : {"Get_Launch_Path", "remove_file", ""}) {
    auto r = run_host_command(name, json::object(), env_);
    ASSERT_FALSE(r.succeeded());
    EXPECT_NE(r.error.find("not found"), std::string::npos) << name;
  }
  for (const json& args : {json::object(), json{{"path", 5}}, json{{"path", nullptr}}, json::array()}) {
    auto r = open(args);
    ASSERT_FALSE(r.succeeded());
    EXPECT_NE(r.error.find("invalid args"), std::string::npos) << args.dump();
  }
  EXPECT_TRUE(spawner_.calls.empty());
}

TEST_F(Commands, LauncherChain) {
  struct Case {
    const char* label;
    std::map<std::string, SpawnResult> installed;
    bool ok;
    std::string error_part;  // after "Failed to open <path>: "
    size_t tried;
  };
  const std::vector<Case> cases = {
      {"first launcher succeeds", {{"xdg-open", {true, 0, ""}}}, true, "", 1},
      {"first fails: next not tried", {{"xdg-open", {true, 4, ""}}, {"gio", {true, 0, ""}}}, false,
       "xdg-open ended with exit status 4", 1},
      {"first missing: second decides", {{"gio", {true, 0, ""}}}, true, "", 2},
      {"none can start: last start error", {}, false, "gio: No such file or directory", 2},
  };
  for (const auto& c : cases) {
    spawner_.by_program = c.installed;
    spawner_.calls.clear();
    auto r = open({{"path", doc_}, {"extra", true}});
    EXPECT_EQ(r.succeeded(), c.ok) << c.label;
    if (!c.ok) EXPECT_EQ(r.error, "Failed to open " + doc_ + ": " + c.error_part) << c.label;
    else EXPECT_EQ(r.value->dump(), "null") << c.label;
    ASSERT_EQ(spawner_.calls.size(), c.tried) << c.label;
    EXPECT_EQ(spawner_.calls[0], (std::vector<std::string>{"xdg-open", doc_})) << c.label;
  }
  EXPECT_EQ(spawner_.calls[1], (std::vector<std::string>{"gio", "open", doc_}));
}

TEST_F(Commands, RefusesWhatALinkMustNotStart) {
  spawner_.by_program = {{"xdg-open", {true, 0, ""}}};
  auto program = (dir_ / "tool.sh").string();
  std::ofstream(program) << "#!/bin/sh\n";
  ::chmod(program.c_str(), 0755);
  auto entry = (dir_ / "app.Desktop").string();
  std::ofstream(entry) << "[Desktop Entry]\n";
  auto disguised = (dir_ / "notes.txt").string();
  std::filesystem::create_symlink(entry, disguised);
  for (const auto& p : {program, entry, disguised, (dir_ / "missing.md").string()}) {
    auto r = open({{"path", p}});
    ASSERT_FALSE(r.succeeded()) << p;
    EXPECT_TRUE(r.error.starts_with("Failed to open " + p + ": ")) << r.error;
  }
  EXPECT_TRUE(spawner_.calls.empty());
  EXPECT_FALSE(open({{"path", dir_.string()}}).succeeded());  // a folder is not opened from a link
}

TEST_F(Commands, OpensOnlyDocumentsAndImagesJudgedByContentAndLaunchesTheCheckedFile) {
  spawner_.by_program = {{"xdg-open", {true, 0, ""}}};
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const auto zip = [](std::string first, std::string data) {
    std::string h("PK\x03\x04", 4);
    h += std::string(22, '\0');
    h += static_cast<char>(first.size());
    h += std::string(3, '\0');
    return h + first + data;
  };
  const auto file = [&](const std::string& name, const std::string& bytes) {
    auto p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  std::filesystem::create_directories(dir_ / "sub");
  struct Case { std::string label, path; std::string reason; };  // empty reason: launched
  const std::vector<Case> cases = {
      {"a Markdown document", file("n.md", "# Notes\n\nä\n"), ""},
      {"a PDF", file("r.PDF", "%PDF-1.7\n"), ""},
      {"a PNG", file("p.png", png), ""},
      {"a word-processor file", file("w.docx", zip("[Content_Types].xml", "<x/>")), ""},
      {"an open-document text", file("o.odt", zip("mimetype", "application/vnd.oasis.opendocument.text")), ""},
      {"an SVG", file("d.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), ""},
      {"a script without its execute bit", file("run.sh", "#!/bin/sh\nrm -rf ~\n"), "only documents and images"},
      {"a script named as a document", file("notes.md", "#!/bin/sh\nid\n"), "not that of a .md file"},
      {"a Java archive", file("tool.jar", zip("META-INF/MANIFEST.MF", "")), "only documents and images"},
      {"a Java archive named as a document", file("report.docx", zip("META-INF/MANIFEST.MF", "")), "not that of a .docx"},
      {"a program named as an image", file("pic.png", std::string("\x7F" "ELF\x02\x01\x01\0", 8)), "not that of a .png"},
      {"a program without an extension", file("prog", std::string("\x7F" "ELF\x02\x01\x01\0", 8)), "only documents"},
      {"a web page", file("page.html", "<!doctype html><script>x()</script>"), "only documents and images"},
      {"a folder", (dir_ / "sub").string(), "a folder is not opened"},
      {"a relative path", "sub/n.md", "not absolute"},
      {"a relative path with dots", "../n.md", "not absolute"},
  };
  for (const auto& c : cases) {
    spawner_.calls.clear();
    auto r = open({{"path", c.path}});
    if (c.reason.empty()) {
      EXPECT_TRUE(r.succeeded()) << c.label << ": " << r.error;
      ASSERT_EQ(spawner_.calls.size(), 1u) << c.label;
      EXPECT_EQ(spawner_.calls[0][1], c.path) << c.label;
    } else {
      ASSERT_FALSE(r.succeeded()) << c.label;
      EXPECT_TRUE(r.error.starts_with("Failed to open " + c.path + ": ")) << c.label << ": " << r.error;
      EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.label << ": " << r.error;
      EXPECT_TRUE(spawner_.calls.empty()) << c.label;
    }
  }
  // Through a link, the launcher gets the real path of the file that was checked.
  std::filesystem::create_symlink(dir_ / "n.md", dir_ / "sub" / "link.md");
  spawner_.calls.clear();
  ASSERT_TRUE(open({{"path", (dir_ / "sub/../sub/link.md").string()}}).succeeded());
  EXPECT_EQ(spawner_.calls.at(0)[1], std::filesystem::canonical(dir_ / "n.md").string());
  std::filesystem::create_symlink(dir_ / "run.sh", dir_ / "innocent.md");
  EXPECT_FALSE(open({{"path", (dir_ / "innocent.md").string()}}).succeeded());
}

TEST(Launcher, OptionLikeTargetsAreMadeRelative) {
  EXPECT_EQ(launcher_chain("-x.md")[0], (std::vector<std::string>{"xdg-open", "./-x.md"}));
}

TEST(Launcher, ShellOpenAcceptsWebAddressesAndLocalPathsOnly) {
  const auto doc = std::filesystem::temp_directory_path() / ("orvane-shell-open-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(doc) << "%PDF-1.4\n";
  std::vector<std::vector<std::string>> calls;
  Spawner spawn = [&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return SpawnResult{true, 0, ""};
  };
  EXPECT_TRUE(open_target("https://example.org/a?b=1", spawn).ok());
  EXPECT_TRUE(open_target("mailto:a@b.c", spawn).ok());
  EXPECT_TRUE(open_target("file://" + doc.string(), spawn).ok());
  EXPECT_FALSE(open_target("file:///tmp", spawn).ok());  // a folder
  EXPECT_FALSE(open_target("file:///no/such/file", spawn).ok());
  EXPECT_FALSE(open_target("javascript:alert(1)", spawn).ok());
  EXPECT_FALSE(open_target("--help", spawn).ok());
  EXPECT_FALSE(open_target("/bin/sh", spawn).ok());  // a program
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2][1], doc.string());
  std::filesystem::remove(doc);
}
