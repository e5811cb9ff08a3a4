// The host commands through their dispatcher, with a fake spawner standing in for
// the launchers: dispatch by exact name, argument checks, the launcher chain
// and the refusals before it.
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
  EXPECT_TRUE(open({{"path", dir_.string()}}).succeeded());  // a folder opens in the file manager
}

TEST(Launcher, OptionLikeTargetsAreMadeRelative) {
  EXPECT_EQ(launcher_chain("-x.md")[0], (std::vector<std::string>{"xdg-open", "./-x.md"}));
}

TEST(Launcher, ShellOpenAcceptsWebAddressesAndLocalPathsOnly) {
  std::vector<std::vector<std::string>> calls;
  Spawner spawn = [&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return SpawnResult{true, 0, ""};
  };
  EXPECT_TRUE(open_target("https://example.org/a?b=1", spawn).ok());
  EXPECT_TRUE(open_target("mailto:a@b.c", spawn).ok());
  EXPECT_TRUE(open_target("file:///tmp", spawn).ok());
  EXPECT_FALSE(open_target("file:///no/such/file", spawn).ok());
  EXPECT_FALSE(open_target("javascript:alert(1)", spawn).ok());
  EXPECT_FALSE(open_target("--help", spawn).ok());
  EXPECT_FALSE(open_target("/bin/sh", spawn).ok());  // a program
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2][1], "/tmp");
}
