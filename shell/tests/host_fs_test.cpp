// File services: only UTF-8 text is read as text, only regular files within their
// limit are read, atomic replacement (shorter over longer, through symbolic links,
// keeping permission bits, never over a file the user may not write, in place for
// hard links, cleaning up after killed saves), a write that fails midway leaving
// the old file, exists and mkdir, and NUL characters refused everywhere.
#include "host_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

using namespace orvane;
namespace fsys = std::filesystem;

namespace {

// Gives each test an empty folder of its own and helpers that reach the files directly, so that
// results are checked without the functions under test. The process id and the test name in the
// folder's name keep test processes running side by side apart.
class HostFs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fsys::temp_directory_path() /
           ("orvane-fs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown may have left a folder of the same name, and its files
    // would upset the entry counts.
    fsys::remove_all(dir_);
    fsys::create_directories(dir_);
  }
  void TearDown() override { fsys::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the code under test opens it.
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string here, so a check that a file survived needs contents
  // that are not empty.
  std::string get(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts names directly in the folder, including those that start with a dot, which is how a
  // leftover temporary file shows up.
  size_t entries() const { return static_cast<size_t>(std::distance(fsys::directory_iterator(dir_), {})); }
  fsys::path dir_;
};

}  // namespace

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  struct Case { const char* label; std::string in, out; };
  const std::string R = "\xEF\xBF\xBD";
  // A sequence cut short counts as one fault, so E2 82 gives one replacement. In ED A0 80 the
  // second byte can't follow ED, so no longer part is valid and each of the three bytes is
  // replaced. The literal "a\x80" "b" is split because the hex escape would otherwise take in the
  // "b".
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
    // Decoding changes a text exactly when it is invalid, so one table serves both functions.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.label;
  }
}

TEST_F(HostFs, ReadTextDropsLeadingBomOnlyAndRefusesWhatIsNotUtf8) {
  // The same three bytes stand at both ends: those at the start are a mark and go, those at the
  // end are content and stay.
  put("bom.md", "\xEF\xBB\xBF# T\xC3\xA9itle\xEF\xBB\xBF");
  auto text = fs_read_text(at("bom.md"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "# T\xC3\xA9itle\xEF\xBB\xBF");
  struct Case { const char* label; std::string bytes; };
  // The UTF-16 rows give their lengths, 8 and 6, because a plain literal would end at its first
  // NUL.
  const std::vector<Case> refused = {
      {"Latin-1", "caf\xE9\n"},
      {"Shift_JIS", "\x82\xA0\x82\xA2"},
      {"UTF-16 with its byte-order mark", std::string("\xFF\xFE#\0 \0A\0", 8)},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0#\0 ", 6)},
      {"UTF-8 mark then a stray byte", "\xEF\xBB\xBF# T\xFFitle"},
      {"a truncated sequence at the end", "ok\xE2\x82"},
  };
  for (const auto& c : refused) {
    put("x.md", c.bytes);
    auto out = fs_read_text(at("x.md"));
    ASSERT_FALSE(out.ok()) << c.label;
    EXPECT_EQ(out.error(), "cannot read " + at("x.md") + ": the file is not UTF-8 text") << c.label;
    auto bytes = fs_read_bytes(at("x.md"));  // bytes are read as they are
    ASSERT_TRUE(bytes.ok()) << c.label;
    EXPECT_EQ(bytes.value().size(), c.bytes.size()) << c.label;
  }
}

TEST_F(HostFs, ReadsTakeRegularFilesOnlyAndStopAtTheirLimit) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);  // no writer: an open that waits never returns
  // The comma expression first creates the empty file and then yields its path; the extra
  // parentheses make it a single argument. Stretching the file to 200 MiB puts it over both limits
  // without writing that much data.
  std::filesystem::resize_file((put("big.md", ""), at("big.md")), 200u * 1024 * 1024);  // sparse
  put("exact.md", std::string(kMaxDocumentBytes, 'x'));
  // Three bytes longer than the limit but still accepted as text, so the mark is not counted
  // against the document size.
  put("bom-exact.md", "\xEF\xBB\xBF" + std::string(kMaxDocumentBytes, 'x'));
  // One byte too many for text, yet well under the larger limit for bytes, so the same file is
  // refused by one function and read by the other.
  put("over.md", std::string(kMaxDocumentBytes + 1, 'x'));
  struct Case { std::string path; bool text; std::string error_part; };  // empty: read
  const std::vector<Case> cases = {
      {at("pipe"), true, "not a regular file"},       {at("pipe"), false, "not a regular file"},
      {"/dev/zero", true, "not a regular file"},      {"/dev/zero", false, "not a regular file"},
      {dir_.string(), true, "Is a directory"},        {dir_.string(), false, "Is a directory"},
      {at("big.md"), true, "larger than 10 MiB"},     {at("big.md"), false, "larger than 64 MiB"},
      {at("exact.md"), true, ""},                     {at("bom-exact.md"), true, ""},
      {at("over.md"), true, "larger than 10 MiB"},    {at("over.md"), false, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    // The error text stays empty after a successful read, which is what a row with an empty error
    // part expects.
    if (c.text) { auto o = fs_read_text(c.path); if (!o.ok()) error = o.error(); }
    else { auto o = fs_read_bytes(c.path); if (!o.ok()) error = o.error(); }
    if (c.error_part.empty()) EXPECT_EQ(error, "") << c.path;
    else EXPECT_NE(error.find(c.error_part), std::string::npos) << c.path << (c.text ? " text: " : " bytes: ") << error;
  }
  // A file that states no size (as /proc files do) is read by its content.
  auto proc = fs_read_text("/proc/self/status");
  ASSERT_TRUE(proc.ok());
  EXPECT_NE(proc.value().find("Name:"), std::string::npos);
}

TEST_F(HostFs, PathsHoldingNulAreRefusedByEveryOperation) {
  put("a.md", "text");
  // A system call taking a C string would stop at the NUL and see the path of "a.md", which
  // exists. An operation that skipped the check would therefore act on a real file.
  const std::string nul = at("a.md") + std::string(1, '\0') + ".evil";
  // A call that succeeds adds an empty string, which then fails the search for the message below.
  std::vector<std::string> errors = {fs_read_text(nul).ok() ? "" : fs_read_text(nul).error(),
                                     fs_read_bytes(nul).ok() ? "" : fs_read_bytes(nul).error(),
                                     fs_write_bytes(nul, "x").ok() ? "" : fs_write_bytes(nul, "x").error(),
                                     fs_exists(nul).ok() ? "" : fs_exists(nul).error(),
                                     fs_mkdir(nul, true).ok() ? "" : fs_mkdir(nul, true).error()};
  for (const auto& e : errors) EXPECT_NE(e.find("NUL character"), std::string::npos) << e;
  // The old text and the single entry show that neither the write nor the mkdir reached the
  // shortened path.
  EXPECT_EQ(get("a.md"), "text");
  EXPECT_EQ(entries(), 1u);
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
  // From 5000 bytes down to 5: overwriting without cutting the file would leave 4995 old
  // characters behind the new text.
  put("a.md", std::string(5000, 'x'));
  ASSERT_TRUE(fs_write_bytes(at("a.md"), "short").ok());
  EXPECT_EQ(get("a.md"), "short");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(HostFs, WriteGoesThroughSymlinksAndKeepsMode) {
  put("real.md", "old");
  ::chmod(at("real.md").c_str(), 0640);
  // The link's target is relative, so it has to be resolved against the folder of the link and not
  // the working directory.
  fsys::create_symlink("real.md", at("link.md"));
  ASSERT_TRUE(fs_write_bytes(at("link.md"), "new").ok());
  // Renaming a new file over the link's own name would turn the link into a regular file and leave
  // "real.md" with the old text.
  EXPECT_TRUE(fsys::is_symlink(at("link.md")));
  EXPECT_EQ(get("real.md"), "new");
  struct stat st{};
  ::stat(at("real.md").c_str(), &st);
  // The mask drops the file type bits and keeps the permission bits. The mode was set with chmod,
  // so the umask of the test run has no part in it.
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
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
  // Only the soft limit is lowered, so it can be raised again without privileges.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto out = fs_write_bytes(at("doc.md"), std::string(4096, 'y'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The old limit is back before the first assertion, because a failed ASSERT leaves the function
  // and later tests would inherit the small limit.
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("os error"), std::string::npos) << out.error();
  EXPECT_EQ(get("doc.md"), "precious");
  EXPECT_EQ(entries(), 1u);
}

// Runs `body` as an unprivileged user when the tests run as root (which may write any
// file), in a child process; returns its exit status.
int as_unprivileged(const std::function<int()>& body) {
  // Without root the file permissions already apply, so the body runs in this process.
  if (::geteuid() != 0) return body();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user id is no longer root, the process may not change its
    // group. Status 99 means the privileges could not be dropped. The child leaves through _exit
    // so that it does not run the exit handlers it inherited from the test program.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that did not exit normally, such as one ended by a signal, is reported as 98, so it
  // can't pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(HostFs, AFileTheUserMayNotWriteFailsWithThePermissionErrorAndStays) {
  ::chmod(dir_.c_str(), 0777);  // the folder allows the replace; the file does not
  put("ro.md", "read only");
  ::chmod(at("ro.md").c_str(), 0444);
  fsys::create_symlink("ro.md", at("ro-link.md"));
  // The body answers with numbers because an assertion that failed in the child would not reach
  // the parent's test result: 1 means a write went through, 2 means the error was a different one.
  const int status = as_unprivileged([&] {
    for (const char* name : {"ro.md", "ro-link.md"}) {
      auto out = fs_write_bytes(at(name), "replaced");
      if (out.ok()) return 1;
      if (out.error().find("Permission denied (os error 13)") == std::string::npos) return 2;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(get("ro.md"), "read only");
  EXPECT_EQ(entries(), 2u);
}

TEST_F(HostFs, AHardLinkedFileIsWrittenInPlaceSoEveryNameSeesTheText) {
  put("a.md", std::string(3000, 'o'));
  // A rename over "a.md" would give that name a new inode and leave "b.md" with the old text.
  fsys::create_hard_link(at("a.md"), at("b.md"));
  struct stat before{}, after{};
  ::stat(at("a.md").c_str(), &before);
  // The 3000 bytes first shrink to 7 and then grow to 9000, so writing in place has to cut the
  // file as well as extend it.
  for (const std::string& text : {std::string("shorter"), std::string(9000, 'n')}) {
    ASSERT_TRUE(fs_write_bytes(at("a.md"), text).ok());
    EXPECT_EQ(get("b.md"), text);
  }
  ::stat(at("a.md").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(entries(), 2u);
}

// The next save of the file, and the next open of it, take what killed saves left; a save
// in progress (it holds a lock on its temporary file) and other files' ones stay.
TEST_F(HostFs, TemporaryFilesOfAKilledSaveAreRemovedByTheNextSaveOrOpen) {
  for (const bool by_open : {false, true}) {
    SCOPED_TRACE(by_open ? "open" : "save");
    // The first pass leaves four files behind, and the second needs the same starting point.
    for (const auto& e : fsys::directory_iterator(dir_)) fsys::remove(e.path());
    put("doc.md", "old");
    put(".doc.md.orvane-save-0123abcd", "left by a killed save");
    put(".doc.md.orvane-save-89abcdef", "a save in progress");
    put(".other.md.orvane-save-0123abcd", "another file's");
    put(".doc.md.orvane-save-notours", "not of this form");
    // An flock belongs to this opening of the file, so it also conflicts with a lock tried through
    // another descriptor in the same process. The descriptor stays open until the operation is
    // over, since closing it releases the lock.
    const int busy = ::open(at(".doc.md.orvane-save-89abcdef").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    if (by_open) {
      auto read = fs_read_text(at("doc.md"));
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(read.value(), "old");
    } else {
      ASSERT_TRUE(fs_write_bytes(at("doc.md"), "new").ok());
    }
    ::close(busy);
    std::set<std::string> names;
    for (const auto& e : fsys::directory_iterator(dir_)) names.insert(e.path().filename().string());
    // The exact set shows that one file went, the unlocked one ending in "0123abcd" that belongs
    // to "doc.md".
    EXPECT_EQ(names, (std::set<std::string>{"doc.md", ".doc.md.orvane-save-89abcdef", ".other.md.orvane-save-0123abcd",
                                            ".doc.md.orvane-save-notours"}));
    EXPECT_EQ(get("doc.md"), by_open ? "old" : "new");
  }
}

TEST_F(HostFs, WriteIntoMissingFolderFails) {
  auto out = fs_write_bytes(at("no/such/dir/a.md"), "x");
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("No such file"), std::string::npos) << out.error();
}

TEST_F(HostFs, ExistsAndMkdir) {
  // A missing path is a successful answer of false, not an error.
  EXPECT_FALSE(fs_exists(at("x")).value());
  ASSERT_TRUE(fs_mkdir(at("a/b/image"), true).ok());
  EXPECT_TRUE(fs_exists(at("a/b/image")).value());
  EXPECT_TRUE(fs_mkdir(at("a/b/image"), true).ok());  // already there
  // The flag decides how an existing folder is treated: with true it is accepted, with false it is
  // an error. It also decides whether missing parents are created.
  EXPECT_FALSE(fs_mkdir(at("a/b/image"), false).ok());
  EXPECT_FALSE(fs_mkdir(at("p/q"), false).ok());      // parent missing
  put("file", "x");
  EXPECT_FALSE(fs_mkdir(at("file/sub"), true).ok());  // a file in the way
}
