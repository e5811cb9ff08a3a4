// The launch path taken from the process arguments, as a table of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launch_args.h"
#include "launch_state.h"
#include "utf8.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> expected;
};

TEST(LaunchArgs, FirstArgumentRules) {
  const std::string cwd = "/home/u/proj";
  // Only the argument after the program name counts. One that starts with "--" means no launch
  // path, even if a path follows, while "-" and the empty text are returned unchanged. Anything
  // else relative is put under the working directory, so "-v" becomes "/home/u/proj/-v".
  const std::vector<Case> cases = {
      {"no argument", {"orvane"}, std::nullopt},
      {"a path with more arguments", {"orvane", "/docs/a.md", "/docs/b.md", "--x"}, "/docs/a.md"},
      {"an option then a path", {"orvane", "--x", "/docs/a.md"}, std::nullopt},
      {"a lone dash", {"orvane", "-"}, "-"},
      {"the empty text", {"orvane", ""}, ""},
      {"a relative path", {"orvane", "notes/a.md"}, "/home/u/proj/notes/a.md"},
      {"a single-dash option is a path", {"orvane", "-v"}, "/home/u/proj/-v"},
      {"not UTF-8", {"orvane", "/docs/\xff.md"}, std::nullopt},
      {"UTF-8 kept", {"orvane", "/docs/\xe6\x97\xa5\xe6\x9c\xac.md"}, "/docs/\xe6\x97\xa5\xe6\x9c\xac.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(orvane::launch_path_from_args(c.args, cwd), c.expected) << c.name;
}

TEST(LaunchArgs, RelativePathWithoutWorkingDirectoryIsKept) {
  EXPECT_EQ(orvane::launch_path_from_args({"orvane", "a.md"}, ""), "a.md");
  // The root already ends in a slash, so no second one is added.
  EXPECT_EQ(orvane::launch_path_from_args({"orvane", "a.md"}, "/"), "/a.md");
}

TEST(LaunchArgs, Utf8Validation) {
  EXPECT_TRUE(orvane::is_valid_utf8("plain \xc3\xa9 \xf0\x9f\x98\x80"));
  EXPECT_FALSE(orvane::is_valid_utf8("\xc0\xaf"));          // overlong "/"
  EXPECT_FALSE(orvane::is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(orvane::is_valid_utf8("\xe6\x97"));          // cut short
}

TEST(LaunchArgs, ProcessArgumentsStartWithTheProgram) {
  auto args = orvane::process_arguments();
  ASSERT_FALSE(args.empty());
  // Depends on the name of the test program: renaming the binary means changing this text.
  EXPECT_NE(args[0].find("orvane_tests"), std::string::npos);
}

TEST(LaunchState, StartsAbsentAndKeepsWhatIsSet) {
  orvane::LaunchState state;
  EXPECT_EQ(state.get(), std::nullopt);
  state.set("/docs/a.md");
  EXPECT_EQ(state.get(), "/docs/a.md");
  // The second read shows that get does not use up the stored path.
  EXPECT_EQ(state.get(), "/docs/a.md");
}

}  // namespace
