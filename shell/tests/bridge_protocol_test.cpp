// The request wire format: the two roads (service operations and core.invoke),
// and requests refused before anything is built from them: too deep, too large.
#include "bridge_protocol.h"

#include <gtest/gtest.h>

#include "app.h"
#include "bridge_services.h"
#include "commands.h"
#include "embedded_table.h"
#include "launch_state.h"

using namespace orvane;
using json = nlohmann::json;

// Checks how read_bridge_call tells the two kinds of request apart, which ones it refuses, and
// that the invoke kind cannot reach service operations. The first two tests feed it request texts;
// the last builds a request already marked as a host command and sends it through a BridgeRouter.
// For that it needs an application with the registry attached to a platform before the services
// register. The platform counts its calls, so a refusal can be shown to have had no effect.
TEST(BridgeProtocol, TheInvokeRoadIsMarked) {
  struct Case { std::string text; bool ok; const char* command; bool host_command; };
  const std::vector<Case> cases = {
      {R"({"cmd":"fs.exists","args":{"path":"/a"}})", true, "fs.exists", false},
      {R"({"invoke":"fs.write_text_file","args":{"path":"/a","text":"x"}})", true, "fs.write_text_file", true},
      {R"({"invoke":"get_launch_path"})", true, "get_launch_path", true},
      {R"({"cmd":"a","invoke":"b"})", false, "", false},  // one road per request
      {R"({"invoke":7})", false, "", false},
  };
  for (const auto& c : cases) {
    auto call = read_bridge_call(c.text);
    ASSERT_EQ(call.ok(), c.ok) << c.text;
    // A refused request has no value to look at.
    if (!c.ok) continue;
    EXPECT_EQ(call.value().command, c.command) << c.text;
    EXPECT_EQ(call.value().host_command, c.host_command) << c.text;
  }
}

TEST(BridgeProtocol, DeepOrHugeRequestsAreRefusedBeforeTheyAreBuilt) {
  // The text already opens two objects, the request and its args, so a depth of kMaxRequestDepth -
  // 2 lands exactly on the bound.
  const auto nested = [](int depth, char open, char close) {
    return R"({"cmd":"fs.exists","args":{"path":"/a","x":)" + std::string(depth, open) + std::string(depth, close) + "}}";
  };
  struct Case { std::string label, text; std::string error_part; };  // empty: accepted
  // The unclosed row is broken JSON as well, yet must be refused for its depth, so depth is judged
  // before the syntax error at the end is met. In the escaped-quote row the text goes on after \",
  // so its four brackets do not count. The last row exceeds the limit through the characters
  // around its kMaxRequestBytes letters.
  const std::vector<Case> cases = {
      {"arrays at the bound", nested(kMaxRequestDepth - 2, '[', ']'), ""},
      {"arrays 100,000 deep", nested(100000, '[', ']'), "nest deeper than"},
      {"unclosed arrays 100,000 deep", R"({"cmd":"x","args":{"y":)" + std::string(100000, '['), "nest deeper than"},
      {"brackets inside a text do not count", R"({"cmd":"x","args":{"y":")" + std::string(100000, '[') + R"("}})", ""},
      {"escaped quote then brackets", R"({"cmd":"x","args":{"y":"\"[[[["}})", ""},
      {"larger than the limit", R"({"cmd":"x","args":{"y":")" + std::string(kMaxRequestBytes, 'a') + R"("}})", "larger than"},
  };
  for (const auto& c : cases) {
    auto call = read_bridge_call(c.text);
    // An accepted result has no error, hence the condition in the message.
    if (c.error_part.empty()) {
      EXPECT_TRUE(call.ok()) << c.label << ": " << (call.ok() ? "" : call.error());
    } else {
      ASSERT_FALSE(call.ok()) << c.label;
      EXPECT_NE(call.error().find(c.error_part), std::string::npos) << c.label << ": " << call.error();
    }
  }
}

namespace {

// Counts every call that reached the platform layer.
struct NoPlatform : PlatformServices {
  int calls = 0;
  InvokeResult seen() {
    ++calls;
    return InvokeResult::ok(nullptr);
  }
  InvokeResult set_title(const std::string&, const std::string&) override { return seen(); }
  InvokeResult set_fullscreen(const std::string&, bool) override { return seen(); }
  InvokeResult is_fullscreen(const std::string&) override { return seen(); }
  InvokeResult start_dragging(const std::string&) override { return seen(); }
  InvokeResult toggle_maximize(const std::string&) override { return seen(); }
  InvokeResult file_dialog(const std::string&, const FileDialogRequest&) override { return seen(); }
  InvokeResult create_window(const std::string&, const WindowConfig&) override { return seen(); }
  // Does not count as a call: registration asks this question, and the count must still be 0 at
  // the end.
  std::optional<std::string> dialogs_unavailable() override { return std::nullopt; }
  InvokeResult exit_application() override { return seen(); }
};

}  // namespace

TEST(BridgeProtocol, CoreInvokeReachesOnlyTheHostCommands) {
  AppBuilder builder;
  builder.invoke_handler(handle_invoke);
  builder.manage<LaunchState>();
  builder.manage<HostServiceRegistry>();
  auto app = builder.build({app_config(), FileTable(orvane_fixture_files()), {}, {}});
  NoPlatform platform;
  // Must come before registration, because the dialogs service fails when no platform layer is
  // attached.
  app->state<HostServiceRegistry>().attach(platform);
  ASSERT_EQ(register_host_services(*app, host_services()), std::nullopt);
  PathGrants paths;
  // The window may use this file, so a missing grant cannot be the reason for the refusals below.
  paths.grant_file("main", "/tmp/x");
  ServiceEnv env;
  env.paths = &paths;
  const BridgeRouter router(*app, platform, env);
  for (const char* name : {"fs.write_text_file", "fs.exists", "window.set_title", "dialog.open", "path.join"}) {
    // The final true marks the request as a host command. The names belong to service operations,
    // and handle_invoke must not know them.
    InvokeRequest request{"main", "host://localhost/index.html", name, {{"path", "/tmp/x"}, {"text", "x"}}, true};
    auto r = router.route(request);
    ASSERT_FALSE(r.succeeded()) << name;
    EXPECT_EQ(r.error, std::string("command ") + name + " not found");
  }
  EXPECT_EQ(platform.calls, 0);
}
