// The permission grant as a table of requests: operation x page kind x window
// label x scoped path or text.
#include "grant.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Grant, RequestsTable) {
  // The optional value keeps a missing argument apart from an empty text: "path.join" is allowed
  // with no value at all, while "shell.open" is allowed with "".
  struct Case {
    const char* op;
    PageKind page;
    const char* window;
    std::optional<std::string_view> value;
    bool allowed;
  };
  const auto L = PageKind::local, R = PageKind::remote;
  // Rows that differ in one column show which check refuses: reading "/home/u/a.md" passes on a
  // local page and fails on a remote one, and "fs.read_text_file" fails in the same window once
  // its path is missing.
  const std::vector<Case> cases = {
      {"fs.read_text_file", L, "main", "/home/u/a.md", true},
      {"fs.read_file", L, "win_1700000000000", "/home/u/img/a.png", true},
      {"fs.write_text_file", L, "editor-1", "/tmp/x.md", true},
      {"fs.write_file", L, "svg-editor-5", "/tmp/x.svg", true},
      {"fs.exists", L, "main", "/nope", true},
      {"fs.mkdir", L, "main", "/tmp/a/image", true},
      {"fs.write_text_file", L, "main", R"(\\server\share\doc.md)", true},
      {"fs.write_text_file", L, "main", "/a/../../etc/x", true},
      {"fs.read_text_file", L, "main", std::nullopt, false},        // scoped op without a path
      {"fs.read_text_file_lines", L, "main", "/tmp/x", false},     // granted, but no path scope
      {"fs.remove", L, "main", "/tmp/x.md", false},
      {"fs.rename", L, "main", "/tmp/x.md", false},
      {"fs.read_text_file", R, "main", "/home/u/a.md", false},     // remote pages: nothing
      {"window.set_title", R, "main", std::nullopt, false},
      {"shell.open", L, "main", "https://example.org/", true},
      {"shell.open", L, "win_2", "", true},
      {"shell.execute", L, "main", "ls", false},
      {"path.join", L, "main", std::nullopt, true},
      {"path.resolve_directory", L, "main", std::nullopt, true},
      {"dialog.save", L, "svg-editor-1", std::nullopt, true},
      {"event.listen", L, "main", std::nullopt, true},
      {"webview.create_webview_window", L, "editor-9", std::nullopt, true},
      {"window.set_fullscreen", L, "main", std::nullopt, true},
      {"window.is_fullscreen", L, "main", std::nullopt, true},
      {"window.start_dragging", L, "main", std::nullopt, true},
      {"window.internal_toggle_maximize", L, "main", std::nullopt, true},
      {"window.set_size", L, "main", std::nullopt, false},
      {"window.close", L, "main", std::nullopt, false},
      {"process.exit", L, "main", std::nullopt, false},
      {"", L, "main", std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_allowed(app_grant(), {c.op, c.page, c.window, c.value}), c.allowed)
        << c.op << " " << c.window << " " << (c.value ? *c.value : "-");
}

TEST(Grant, ScopesAndWindowPatternsOfACustomTable) {
  Grant g;
  // Entries of the allowed map name their scope by number, here 1 for paths and 2 for text. In
  // scope 1 the first list allows and the second denies, so "/home/u/secret/k" fits both and is
  // refused.
  g.scopes[1] = {ScopeKind::path, {"/home/**"}, {"/home/*/secret/**"}};
  g.scopes[2] = {ScopeKind::text, {"^https://"}, {}};
  g.allowed["fs.read_file"] = {{PageKind::local, {"win_*"}, 1}};
  g.allowed["shell.open"] = {{PageKind::local, {"*"}, 2}};
  struct Case { const char* op; const char* window; const char* value; bool allowed; };
  const std::vector<Case> cases = {
      {"fs.read_file", "win_1", "/home/u/a", true},
      {"fs.read_file", "main", "/home/u/a", false},               // label pattern
      {"fs.read_file", "win_1", "/etc/passwd", false},            // outside allow
      {"fs.read_file", "win_1", "/home/u/secret/k", false},       // deny wins
      {"fs.read_file", "win_1", "/home/u/../../etc/passwd", false},  // normalised first
      {"fs.read_file", "win_1", "/home/u/x/../secret/k", false},
      {"shell.open", "main", "https://a", true},
      {"shell.open", "main", "file:///etc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_allowed(g, {c.op, PageKind::local, c.window, c.value}), c.allowed)
        << c.op << " " << c.window << " " << c.value;
}

TEST(Grant, GlobMatching) {
  struct Case { const char* pattern; const char* text; bool match; };
  // A single star stays within one path segment, a double star crosses "/" and may match nothing,
  // and "?" takes one character other than "/". Backslashes in a pattern stand for themselves: in
  // the server row "*" can take "server" and "**" all that follows the next backslash.
  const std::vector<Case> cases = {
      {"**", "/any/deep/path", true}, {"**", "", true},       {"*", "main", true},
      {"*", "a/b", false},            {"win_*", "win_17", true}, {"win_*", "editor-1", false},
      {"/a/*/c", "/a/b/c", true},     {"/a/*/c", "/a/b/x/c", false}, {"/a/**/c", "/a/b/x/c", true},
      {"?x", "ax", true},             {"?x", "/x", false},
      {R"(\\*\**)", R"(\\server\share\a.md)", true}, {R"(\\*\**)", "/home/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(Grant, RefusalTextSaysNotAllowed) {
  EXPECT_NE(not_allowed_text("fs.remove").find("not allowed"), std::string::npos);
}

TEST(Grant, TextPatternsAsRegularExpressionSearch) {
  struct Case { const char* pattern; std::string text; bool match; };
  // A pattern is searched for anywhere in the text unless "^" or "$" ties it down: "a+b$" finds
  // "aab" inside "caab". Groups, counts, an open bracket and a leading star match nothing, so an
  // allow pattern written with one of them refuses the text instead of letting it through.
  const std::vector<Case> cases = {
      {"^.*", "", true},                 {"^.*", "any text at all", true},
      {"^https://", "https://a", true},  {"^https://", "x https://a", false},
      {"https://", "x https://a", true}, {"a+b$", "caab", true},
      {"a+b$", "aabc", false},           {"^ab?c$", "ac", true},
      {"^ab?c$", "abbc", false},         {"^a*$", "aaaa", true},
      {"^[a-c]+\\.md$", "abc.md", true}, {"^[a-c]+\\.md$", "abd.md", false},
      {"^[^/]*$", "a/b", false},         {"^\\d\\d?$", "42", true},
      {"^\\w+$", "a_1", true},           {"^.$", "\n", false},
      {"(a|b)", "a", false},             {"a{2}", "aa", false},  // outside the subset: nothing
      {"[a", "a", false},                {"*a", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(text_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(Grant, LongShellTextsAreCheckedWithoutRecursion) {
  // A regular-expression engine that recurses per character ends the process here.
  for (std::string text : {std::string(100000, 'a'), "https://example.org/?q=" + std::string(1000000, 'x')}) {
    // This goes through the application's own text scope, so the whole check, not just the
    // matcher, has to cope with a million characters.
    EXPECT_TRUE(is_allowed(app_grant(), {"shell.open", PageKind::local, "main", text}));
    // The texts begin with "a" and "h", so the anchored pattern already fails at the first
    // character.
    EXPECT_FALSE(text_match("^b.*$", text));
    // Both stars may match nothing, so the pattern fits at the end of any text. What counts is
    // that the search gets there without using up the stack.
    EXPECT_TRUE(text_match("a*x*$", text));
  }
}
