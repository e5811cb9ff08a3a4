// The embedded file table: lookup with its fallbacks, shared streams, left-out
// files, inline-script digests (over a small fixture folder), and the real
// front-end table checked entry by entry against src/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_table.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  // Binary mode keeps the bytes exactly as they are on disk. A file that can't be opened gives an
  // empty string, not an error.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const orvane::FileTable& fixture() {
  // Built on the first call and then shared by the tests in this process, which can only read it.
  static const orvane::FileTable table(orvane_fixture_files());
  return table;
}

std::string resolved_path(const orvane::FileTable& t, std::string_view request) {
  auto i = t.resolve(request);
  return i ? std::string(t.path_at(*i)) : "<none>";
}

TEST(FileTable, FourStepLookup) {
  // A request is tried as itself, then with ".html", then with "/index.html", and last comes the
  // application page. Dot segments are not folded, so "/same/../app.js" misses "/app.js" and ends
  // at the application page.
  const std::pair<const char*, const char*> cases[] = {
      {"/app.js", "/app.js"},
      {"app.js", "/app.js"},            // the window's page comes without "/"
      {"index.html", "/index.html"},
      {"/page", "/page.html"},          // path + ".html"
      {"/docs", "/docs/index.html"},    // path + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/missing.js", "/index.html"},   // else the application page
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/APP.JS", "/index.html"},       // exact, case-sensitive
      {"/same/../app.js", "/index.html"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(resolved_path(fixture(), request), expected) << request;
}

TEST(FileTable, ExactFindHasNoFallback) {
  EXPECT_TRUE(fixture().contains("/index.html"));
  EXPECT_FALSE(fixture().contains("/page"));
  EXPECT_FALSE(fixture().read("/missing.js").has_value());
}

TEST(FileTable, IdenticalFilesShareOneStreamAndGiveIdenticalBytes) {
  auto a = fixture().find("/same/a.txt"), b = fixture().find("/same/b.txt");
  ASSERT_TRUE(a && b);
  // Compares addresses, not contents: equal pointers show that both entries use one stored stream.
  EXPECT_EQ(fixture().stream_at(*a).data(), fixture().stream_at(*b).data());
  EXPECT_EQ(fixture().decompress(*a), "the same bytes\n");
  EXPECT_EQ(fixture().decompress(*a), fixture().decompress(*b));
  EXPECT_EQ(fixture().path_at(*b), "/same/b.txt");
}

TEST(FileTable, FilesNoPageRequestsAreLeftOut) {
  for (const char* p : {"/tests/skip.js", "/app.js.map", "/Thumbs.db", "/.hidden", "/bundle/codemirror6/entry.js"})
    EXPECT_FALSE(fixture().contains(p)) << p;
}

TEST(FileTable, EveryFixtureEntryDecompressesToItsFile) {
  // The loop sees only entries the table has, so this count is what catches a file that went
  // missing. It has to change when the fixture folder gains or loses a file that belongs in the
  // table.
  ASSERT_EQ(fixture().size(), 9u);
  for (std::size_t i = 0; i < fixture().size(); ++i) {
    const std::string path(fixture().path_at(i));
    EXPECT_EQ(fixture().decompress(i), read_file(std::string(ORVANE_FIXTURE_DIR) + path)) << path;
  }
}

TEST(FileTable, EachStoredPathLiesBeforeItsStream) {
  for (std::string_view path : {"/app.js", "/index.html", "/same/a.txt"}) {
    auto i = *fixture().find(path);
    // Steps back from the stream by the length of the path, 7 bytes for "/app.js", and expects the
    // path there. "/same/b.txt" could not pass too: it shares the stream of "/same/a.txt", and
    // only one of them can end right before it.
    EXPECT_EQ(std::string_view(fixture().stream_at(i).data() - path.size(), path.size()), path);
  }
}

TEST(FileTable, InlineScriptDigestsOfPages) {
  std::vector<std::string> digests(fixture().script_digests().begin(), fixture().script_digests().end());
  const std::vector<std::string> expected = {"'sha256-R0CIsPbQaZ0jVinnjwks5TF0G6s85OlpQ40zG8kN788='",
                                             "'sha256-+Uhw2OsHQmb5gjunxpGsxLF0GRTfmOK3ENRm9QE5D8A='"};
  EXPECT_EQ(digests, expected);
}

TEST(FileTable, SortedForBinarySearch) {
  for (std::size_t i = 1; i < fixture().size(); ++i) EXPECT_LT(fixture().path_at(i - 1), fixture().path_at(i));
}

// The real table: every entry is the exact bytes of its file under src/.
TEST(FrontEndTable, EveryEntryDecompressesToItsSourceFile) {
  const orvane::FileTable front(orvane_front_files());
  // Stops here if the main page is absent, since an empty table would pass the loop without
  // checking anything.
  ASSERT_TRUE(front.contains("/index.html"));
  for (std::size_t i = 0; i < front.size(); ++i) {
    const std::string path(front.path_at(i));
    // The leading "/" is cut because joining an absolute path with operator/ would drop the folder
    // on the left.
    const auto source = std::filesystem::path(ORVANE_FRONT_DIR) / path.substr(1);
    ASSERT_TRUE(std::filesystem::exists(source)) << path << " (rebuild after removing front-end files)";
    EXPECT_EQ(front.decompress(i), read_file(source)) << path;
  }
}

}  // namespace
