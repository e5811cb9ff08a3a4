// The application layer: state by type, the setup hook run once, the
// dispatcher, service registration stopping at the first failure, and the
// bridge wire format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "bridge_protocol.h"
#include "host_services.h"
#include "launch_state.h"

namespace {

// Runs the application object, the service registration and the bridge parser and encoder in one
// process. Applications are made by an AppBuilder from this context, the program's configuration
// plus the fixture files, and then driven through run_setup, invoke or register_host_services.
// Hooks and services record their runs in locals captured by reference, which the tests read
// afterwards.
orvane::AppContext fixture_context() {
  return {orvane::app_config(), orvane::FileTable(orvane_fixture_files()), {}, {}};
}

TEST(App, StateByTypeHookAndDispatcher) {
  int hook_runs = 0;
  orvane::AppBuilder builder;
  builder.manage<orvane::LaunchState>();
  builder.setup([&](orvane::App& app) -> std::optional<std::string> {
    ++hook_runs;
    app.state<orvane::LaunchState>().set("/a.md");
    return std::nullopt;
  });
  builder.invoke_handler([](orvane::App& app, const orvane::InvokeRequest& r) {
    if (r.command == "boom") throw std::runtime_error("exploded");
    return orvane::InvokeResult::ok({{"cmd", r.command}, {"path", *app.state<orvane::LaunchState>().get()}});
  });
  auto app = builder.build(fixture_context());
  EXPECT_EQ(app->run_setup(), std::nullopt);
  // The second call reports success as well but must not run the hook again, as the count below
  // shows.
  EXPECT_EQ(app->run_setup(), std::nullopt);
  EXPECT_EQ(hook_runs, 1);
  // Relies on run_setup having stored the path: the handler dereferences the launch state's value
  // without a check.
  auto r = app->invoke({"main", "host://localhost/index.html", "x", {}});
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ((*r.value)["path"], "/a.md");
  auto boom = app->invoke({"main", "", "boom", {}});
  // An exception thrown in the handler comes back as a failed result carrying its text, not as a
  // throw out of invoke.
  EXPECT_FALSE(boom.succeeded());
  EXPECT_EQ(boom.error, "exploded");
  // No std::string was given to manage, so asking for that state throws.
  EXPECT_THROW(app->state<std::string>(), std::logic_error);
}

TEST(App, WithoutDispatcherEveryCommandFails) {
  orvane::AppBuilder builder;
  auto app = builder.build(fixture_context());
  auto r = app->invoke({"main", "", "get_launch_path", {}});
  EXPECT_FALSE(r.succeeded());
  EXPECT_NE(r.error.find("get_launch_path"), std::string::npos);
}

TEST(HostServices, RegisteredInOrderStoppingAtTheFirstFailure) {
  std::vector<std::string> installed;
  auto ok = [&](std::string name) {
    // The name is captured by value because this lambda runs after ok has returned.
    return [&installed, name](orvane::App&) -> std::optional<std::string> { installed.push_back(name); return std::nullopt; };
  };
  const orvane::HostService services[] = {
      {"a", ok("a")},
      {"b", [&](orvane::App&) -> std::optional<std::string> { installed.push_back("b"); return "no dbus"; }},
      {"c", ok("c")},
  };
  orvane::AppBuilder builder;
  auto app = builder.build(fixture_context());
  // The message joins the failing service's name and its error. That service is in the list below
  // because it records itself before failing; c was not run.
  EXPECT_EQ(orvane::register_host_services(*app, services), "b: no dbus");
  EXPECT_EQ(installed, (std::vector<std::string>{"a", "b"}));
}

TEST(BridgeProtocol, ParsesCallsAndRefusesMalformedOnes) {
  auto call = orvane::parse_bridge_call(R"({"cmd":"open_local_file","args":{"path":"/a b.md"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "open_local_file");
  EXPECT_EQ(call->args["path"], "/a b.md");
  auto bare = orvane::parse_bridge_call(R"({"cmd":"get_launch_path"})");
  ASSERT_TRUE(bare);
  // Left-out arguments become an object, so a handler can look up keys without testing for null
  // first.
  EXPECT_TRUE(bare->args.is_object());
  // In turn: empty text, no JSON, no object, a command that is not text, an empty command, and
  // arguments that are not an object.
  for (const char* bad : {"", "nope", "[]", R"({"cmd":1})", R"({"cmd":""})", R"({"cmd":"x","args":[1]})"})
    EXPECT_FALSE(orvane::parse_bridge_call(bad)) << bad;
}

TEST(BridgeProtocol, RepliesAreJson) {
  EXPECT_EQ(orvane::encode_bridge_reply(orvane::InvokeResult::ok(nullptr)), R"({"ok":null})");
  EXPECT_EQ(orvane::encode_bridge_reply(orvane::InvokeResult::fail("bad \"x\"\n")), R"({"error":"bad \"x\"\n"})");
  // invalid UTF-8 in an error text must not break the reply
  EXPECT_NO_THROW(orvane::encode_bridge_reply(orvane::InvokeResult::fail("\xff")));
}

}  // namespace
