// Dialog and window requests are parsed and checked in the core before the
// toolkit layer sees them: window labels, relative page addresses, size
// clamps, the dialog request record with its filters, and bad arguments that
// never reach the platform.
#include "platform_services.h"

#include <gtest/gtest.h>

#include "utf8.h"

using namespace orvane;
using json = nlohmann::json;

namespace {

// Keeps the last typed call of each kind.
struct RecordingPlatform : PlatformServices {
  int calls = 0;
  std::optional<std::string> title;
  std::optional<bool> fullscreen;
  std::optional<FileDialogRequest> dialog;
  std::optional<WindowConfig> created;
  InvokeResult done() { ++calls; return InvokeResult::ok(nullptr); }
  InvokeResult set_title(const std::string&, const std::string& t) override { title = t; return done(); }
  InvokeResult set_fullscreen(const std::string&, bool on) override { fullscreen = on; return done(); }
  InvokeResult is_fullscreen(const std::string&) override { return done(); }
  InvokeResult start_dragging(const std::string&) override { return done(); }
  InvokeResult toggle_maximize(const std::string&) override { return done(); }
  InvokeResult file_dialog(const std::string&, const FileDialogRequest& r) override { dialog = r; return done(); }
  InvokeResult create_window(const std::string&, const WindowConfig& c) override { created = c; return done(); }
  std::optional<std::string> dialogs_unavailable() override { return std::nullopt; }
  InvokeResult exit_application() override { return done(); }
};

WindowConfig main_window() { return app_config().windows.front(); }

}  // namespace

TEST(PlatformRequests, WindowLabels) {
  struct Case { const char* label; bool ok; };
  const Case cases[] = {
      {"main", true}, {"win_1700000000000", true}, {"editor-12", true}, {"svg-editor-3", true}, {"a/b:c", true},
      {"", false}, {"a b", false}, {"a.b", false}, {"é", false}, {"x\"y", false}, {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_window_label(c.label), c.ok) << c.label;
}

TEST(PlatformRequests, PageAddressesRelativeToTheApplicationPage) {
  struct Case { const char* url; bool ok; };
  const Case cases[] = {
      {"index.html", true}, {"index.html?filepath=%2Fa.md", true}, {"index.html?mode=svg&filepath=x", true},
      {"dir/page.html", true}, {"index.html?u=http://x", true}, {"a#b:c", true},
      {"", false}, {"/index.html", false}, {"\\index.html", false}, {"http://evil.example/", false},
      {"host://localhost/index.html", false}, {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
      {"//evil.example/", false}, {"data:text/html,x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_page_address(c.url), c.ok) << c.url;
}

// A new window shows the application page only: an address that climbs out with ".."
// (in any spelling) or names another page is refused, a roundabout one is normalised.
TEST(PlatformRequests, NewWindowsOpenOnlyTheApplicationPage) {
  struct Case { const char* url; const char* page; };
  const Case cases[] = {
      {"index.html", "index.html"},
      {"index.html?filepath=%2Fa%2F..%2Fb.md#x", "index.html?filepath=%2Fa%2F..%2Fb.md#x"},
      {"./index.html?mode=svg", "index.html?mode=svg"},
      {"a/../index.html", "index.html"},
      {"a/%2e%2e/index.html", "index.html"},
      {"../../etc/passwd", nullptr},
      {"../index.html", nullptr},
      {"%2e%2e/%2e%2e/etc/passwd", nullptr},
      {"..\\..\\etc\\passwd", nullptr},
      {"a/..\\../index.html", nullptr},
      {"etc/passwd", nullptr},
      {"dir/index.html", nullptr},
      {"index.html/..", nullptr},
      {"index.htm", nullptr},
      {"", nullptr},
      {"https://example.org/index.html", nullptr},
  };
  for (const auto& c : cases) {
    auto got = application_page_address(c.url, "index.html");
    if (c.page) EXPECT_EQ(got.value_or("refused"), c.page) << c.url;
    else EXPECT_FALSE(got) << c.url << " -> " << *got;
  }
}

TEST(PlatformRequests, WindowSizesFallBackAndAreClamped) {
  struct Case { json args; int want; };
  const std::vector<Case> cases = {
      {json::object(), 800}, {{{"width", 1000}}, 1000}, {{{"width", 920.7}}, 920}, {{{"width", 0}}, 800},
      {{{"width", -5}}, 800}, {{{"width", "900"}}, 800}, {{{"width", nullptr}}, 800}, {{{"width", 1e12}}, 32767},
      {{{"width", 32767}}, 32767}, {json::array(), 800},
  };
  for (const auto& c : cases) EXPECT_EQ(window_size(c.args, "width", 800), c.want) << c.args.dump();
}

TEST(PlatformRequests, NewWindowConfiguration) {
  auto made = new_window_config({{"label", "win_1"}, {"url", "index.html?filepath=%2Fa.md"}, {"title", "A"},
                                 {"width", 820}, {"height", 600}},
                                main_window());
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made.value().label, "win_1");
  EXPECT_EQ(made.value().page, "index.html?filepath=%2Fa.md");
  EXPECT_EQ(made.value().title, "A");
  EXPECT_EQ(made.value().width, 820);
  EXPECT_EQ(made.value().height, 600);
  EXPECT_FALSE(made.value().zoom_keys);  // only the main window has the zoom keys
  auto plain = new_window_config({{"label", "win_2"}}, main_window());
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().page, "index.html");
  EXPECT_EQ(plain.value().title, "Orvane");
  EXPECT_EQ(plain.value().width, 1200);
  EXPECT_EQ(plain.value().height, 800);

  struct Bad { json args; const char* error; };
  const std::vector<Bad> bad = {
      {{{"label", "a b"}}, "invalid window label \"a b\""},
      {json::object(), "invalid window label \"\""},
      {{{"label", "w"}, {"url", "https://example.org/"}},
       "the window address must be the application page index.html: https://example.org/"},
      {{{"label", "w"}, {"url", "../../etc/passwd"}},
       "the window address must be the application page index.html: ../../etc/passwd"},
  };
  for (const auto& b : bad) {
    auto r = new_window_config(b.args, main_window());
    ASSERT_FALSE(r.ok()) << b.args.dump();
    EXPECT_EQ(r.error(), b.error);
  }
}

TEST(PlatformRequests, FileDialogRecord) {
  auto save = file_dialog_request(FileDialogRequest::Kind::save,
                                  {{"defaultPath", "/d/a.md"}, {"multiple", true}, {"directory", true},
                                   {"filters", {{{"name", "Markdown"}, {"extensions", {"md", "markdown"}}},
                                                "junk", {{"extensions", {"txt", 3}}}, {{"name", "All"}}}}});
  EXPECT_EQ(save.kind, FileDialogRequest::Kind::save);
  EXPECT_FALSE(save.multiple);   // a save dialog names one file
  EXPECT_FALSE(save.directory);
  EXPECT_EQ(save.title, "Save");
  EXPECT_EQ(save.default_path, "/d/a.md");
  ASSERT_EQ(save.filters.size(), 3u);  // the filter that is no record is left out
  EXPECT_EQ(save.filters[0].name, "Markdown");
  EXPECT_EQ(save.filters[0].extensions, (std::vector<std::string>{"md", "markdown"}));
  EXPECT_EQ(save.filters[1].name, "");
  EXPECT_EQ(save.filters[1].extensions, (std::vector<std::string>{"txt"}));
  EXPECT_TRUE(save.filters[2].extensions.empty());

  auto open = file_dialog_request(FileDialogRequest::Kind::open, {{"multiple", true}, {"title", "Pick"}, {"filters", "md"}});
  EXPECT_TRUE(open.multiple);
  EXPECT_EQ(open.title, "Pick");
  EXPECT_TRUE(open.filters.empty());
  EXPECT_EQ(file_dialog_request(FileDialogRequest::Kind::open, {{"title", 5}}).title, "Open");
}

TEST(PlatformRequests, CaseBlindFilterPatterns) {
  struct Case { const char* ext; const char* want; };
  const Case cases[] = {
      {"md", "*.[mM][dD]"}, {"MD", "*.[mM][dD]"}, {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"}, {"mp4", "*.[mM][pP]4"},
      {"*", "*"}, {"", "*"}, {"a[b", "*.[aA][[][bB]"}, {"?*", "*.[?][*]"}, {"\xC3\xA9", "*.\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(any_case_pattern(c.ext), c.want) << c.ext;
}

TEST(PlatformRequests, BadArgumentsNeverReachThePlatform) {
  struct Case { const char* op; json args; const char* error; };
  const std::vector<Case> cases = {
      {"window.set_title", json::object(), "invalid args `title` for window.set_title: expected a text"},
      {"window.set_title", {{"title", 3}}, "invalid args `title`"},
      {"window.set_fullscreen", {{"fullscreen", "yes"}}, "invalid args `fullscreen`"},
      {"webview.create_webview_window", {{"label", "bad label"}}, "invalid window label"},
      {"webview.create_webview_window", {{"label", "w"}, {"url", "/etc/passwd"}}, "must be the application page"},
      {"window.title", json::object(), "window.title is not offered by this host"},
  };
  RecordingPlatform platform;
  for (const auto& c : cases) {
    auto r = run_platform_operation(platform, "main", c.op, c.args, main_window());
    EXPECT_FALSE(r.succeeded()) << c.op << " " << c.args.dump();
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.op << " -> " << r.error;
  }
  EXPECT_EQ(platform.calls, 0);

  EXPECT_TRUE(run_platform_operation(platform, "main", "window.set_fullscreen", {{"fullscreen", true}}, main_window()).succeeded());
  EXPECT_EQ(platform.fullscreen, true);
  EXPECT_TRUE(run_platform_operation(platform, "main", "dialog.open", {{"directory", true}}, main_window()).succeeded());
  ASSERT_TRUE(platform.dialog);
  EXPECT_TRUE(platform.dialog->directory);
  EXPECT_EQ(platform.dialog->kind, FileDialogRequest::Kind::open);
  EXPECT_TRUE(run_platform_operation(platform, "main", "webview.create_webview_window", {{"label", "w"}}, main_window()).succeeded());
  ASSERT_TRUE(platform.created);
  EXPECT_EQ(platform.created->label, "w");
}

// A title of many megabytes ended the host (the X server refuses it): every
// title that reaches the platform is cut to a bounded length, whole characters only.
TEST(PlatformRequests, TitlesAreCutToABoundedLengthAtCharacterBoundaries) {
  struct Case { std::string title; std::size_t want_bytes; };
  const std::vector<Case> cases = {
      {"Orvane - a.md", 13},
      {std::string(kMaxTitleBytes, 'a'), kMaxTitleBytes},
      {std::string(kMaxTitleBytes + 1, 'a'), kMaxTitleBytes},
      {std::string(5 * 1024 * 1024, 'x'), kMaxTitleBytes},
      {[] { std::string s; for (int i = 0; i < 2000; ++i) s += "\xE2\x82\xAC"; return s; }(), 4095},   // 3-byte characters
      {[] { std::string s; for (int i = 0; i < 2000; ++i) s += "\xF0\x9F\x98\x80"; return s; }(), 4096},  // 4-byte characters
      {"a" + [] { std::string s; for (int i = 0; i < 2000; ++i) s += "\xF0\x9F\x98\x80"; return s; }(), 4093},
  };
  for (const auto& c : cases) {
    RecordingPlatform platform;
    ASSERT_TRUE(run_platform_operation(platform, "main", "window.set_title", {{"title", c.title}}, main_window()).succeeded());
    ASSERT_TRUE(platform.title);
    EXPECT_EQ(platform.title->size(), c.want_bytes) << c.title.size();
    EXPECT_TRUE(is_valid_utf8(*platform.title));
    EXPECT_EQ(c.title.compare(0, platform.title->size(), *platform.title), 0);

    run_platform_operation(platform, "main", "webview.create_webview_window", {{"label", "w"}, {"title", c.title}}, main_window());
    ASSERT_TRUE(platform.created);
    EXPECT_EQ(platform.created->title.size(), c.want_bytes);
    run_platform_operation(platform, "main", "dialog.save", {{"title", c.title}}, main_window());
    ASSERT_TRUE(platform.dialog);
    EXPECT_EQ(platform.dialog->title.size(), c.want_bytes);
  }
}
