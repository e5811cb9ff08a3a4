// File services: UTF-8 decoding of read text, atomic replacement (shorter over
// longer, through symbolic links, keeping permission bits), a write that fails
// midway leaving the old file, exists and mkdir.
#include "host_fs.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace orvane;
namespace fsys = std::filesystem;

namespace {

class HostFs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fsys::temp_directory_path() /
           ("orvane-fs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fsys::remove_all(dir_);
    fsys::create_directories(dir_);
  }
  void TearDown() override { fsys::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t entries() const { return static_cast<size_t>(std::distance(fsys::directory_iterator(dir_), {})); }
  fsys::path dir_;
};

}  // namespace

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  struct Case { const char* label; std::string in, out; };
  const std::string R = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"ascii", "abc", "abc"},
      {"valid multibyte", "ä€😀", "ä€😀"},
      {"lone continuation", "a\x80" "b", "a" + R + "b"},
      {"invalid lead", "\xFF\xFE", R + R},
      {"truncated three-byte", "\xE2\x82", R},
      {"truncated then ascii", "\xE2\x82x", R + "x"},
      {"overlong", "\xC0\xAF", R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"truncated four-byte at end", "ok\xF0\x9F\x98", "ok" + R},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.label;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.label;
  }
}

TEST_F(HostFs, ReadTextDropsLeadingBomOnlyAndReplacesInvalidBytes) {
  put("bom.md", "\xEF\xBB\xBF# T\xFFitle\xEF\xBB\xBF");
  auto text = fs_read_text(at("bom.md"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "# T\xEF\xBF\xBDitle\xEF\xBB\xBF");
  auto bytes = fs_read_bytes(at("bom.md"));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value().size(), 14u);  // bytes untouched
}

TEST_F(HostFs, ReadFailuresCarryTheSystemErrorAndCreateNothing) {
  for (auto out : {fs_read_text(at("missing.md")), fs_read_text(dir_.string())}) {
    ASSERT_FALSE(out.ok());
    EXPECT_NE(out.error().find("os error"), std::string::npos) << out.error();
  }
  EXPECT_NE(fs_read_text(at("missing.md")).error().find("No such file"), std::string::npos);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(HostFs, ShorterWriteOverLongerFileLeavesOnlyTheNewText) {
  put("a.md", std::string(5000, 'x'));
  ASSERT_TRUE(fs_write_bytes(at("a.md"), "short").ok());
  EXPECT_EQ(get("a.md"), "short");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(HostFs, WriteGoesThroughSymlinksAndKeepsMode) {
  put("real.md", "old");
  ::chmod(at("real.md").c_str(), 0640);
  fsys::create_symlink("real.md", at("link.md"));
  ASSERT_TRUE(fs_write_bytes(at("link.md"), "new").ok());
  EXPECT_TRUE(fsys::is_symlink(at("link.md")));
  EXPECT_EQ(get("real.md"), "new");
  struct stat st{};
  ::stat(at("real.md").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A dangling link: the file it names is created.
  fsys::create_symlink("later.md", at("dangling.md"));
  ASSERT_TRUE(fs_write_bytes(at("dangling.md"), "x").ok());
  EXPECT_EQ(get("later.md"), "x");
}

TEST_F(HostFs, WriteThatFailsMidwayLeavesTheOldFile) {
  put("doc.md", "precious");
  // A file-size limit makes the write itself fail after the temporary file exists.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto out = fs_write_bytes(at("doc.md"), std::string(4096, 'y'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("os error"), std::string::npos) << out.error();
  EXPECT_EQ(get("doc.md"), "precious");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(HostFs, WriteIntoMissingFolderFails) {
  auto out = fs_write_bytes(at("no/such/dir/a.md"), "x");
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("No such file"), std::string::npos) << out.error();
}

TEST_F(HostFs, ExistsAndMkdir) {
  EXPECT_FALSE(fs_exists(at("x")).value());
  ASSERT_TRUE(fs_mkdir(at("a/b/image"), true).ok());
  EXPECT_TRUE(fs_exists(at("a/b/image")).value());
  EXPECT_TRUE(fs_mkdir(at("a/b/image"), true).ok());  // already there
  EXPECT_FALSE(fs_mkdir(at("a/b/image"), false).ok());
  EXPECT_FALSE(fs_mkdir(at("p/q"), false).ok());      // parent missing
  put("file", "x");
  EXPECT_FALSE(fs_mkdir(at("file/sub"), true).ok());  // a file in the way
}
