// Launcher chain and the checks done before a local path is handed to it.
#include "launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "percent_decode.h"
#include "utf8.h"

// Opens a web address, a mail address or a local file with the desktop's launcher programs.
// open_target sorts a target by its prefix: web and mail addresses go straight to run_chain, file
// addresses and absolute paths first through open_local_path. That function holds the file open
// while it checks its type, mode, real path and first bytes, and judge compares those bytes with
// the extension. run_chain then tries the command lines of launcher_chain in order through the
// Spawner it was given.
extern char** environ;

namespace orvane {
namespace {

// Owns one descriptor and closes it on every return path. A negative value, as a failed open
// gives, is left alone, and copying is deleted so that no descriptor is closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Low byte first: 1E 00 gives 30. The casts keep bytes from 0x80 up from turning negative. The
// caller must make sure that at + 1 is inside the view.
std::uint16_t le16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The name and (for a stored entry) the start of the data of a zip file's first entry.
std::optional<std::pair<std::string_view, std::string_view>> first_zip_entry(std::string_view head) {
  // The fixed part of a zip local file header is 30 bytes, so this size check also covers the two
  // reads at 26 and 28.
  if (head.size() < 30 || !head.starts_with("PK\x03\x04")) return std::nullopt;
  const size_t name_len = le16(head, 26), extra_len = le16(head, 28);
  if (30 + name_len > head.size()) return std::nullopt;
  auto name = head.substr(30, name_len);
  // The data may begin past the sample; it is then empty while the name stays usable. For the name
  // mimetype (8 bytes) and no extra field, the data starts at 38.
  auto data = head.size() > 30 + name_len + extra_len ? head.substr(30 + name_len + extra_len) : std::string_view();
  return std::make_pair(name, data);
}

// Plain text: no NUL byte, valid UTF-8 (the cut at the end of the sample aside) and no
// interpreter line.
bool is_plain_text(std::string_view head, bool complete) {
  if (head.find('\0') != std::string_view::npos) return false;
  // The byte order mark is taken off first so that an interpreter line behind it is still found.
  std::string_view body = head.starts_with("\xEF\xBB\xBF") ? head.substr(3) : head;
  if (body.starts_with("#!")) return false;
  if (!complete) {  // drop a sequence cut by the end of the sample
    size_t keep = body.size();
    // For a sample ending in E2 82, back = 1 meets a continuation byte and goes on, back = 2 meets
    // the lead byte E2, and both are dropped. An ASCII byte stops the search. A complete four-byte
    // sequence stays, since its lead byte lies out of reach.
    for (size_t back = 1; back <= 3 && back <= body.size(); ++back) {
      const auto c = static_cast<unsigned char>(body[body.size() - back]);
      if ((c & 0xC0) == 0xC0) { keep = body.size() - back; break; }
      if ((c & 0x80) == 0) break;
    }
    body = body.substr(0, keep);
  }
  return is_valid_utf8(body);
}

// The size check comes first because substr throws when the start lies past the end.
bool starts_at(std::string_view head, size_t at, std::string_view magic) {
  return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

// Only head is lowered, so needle must already be in lower case.
bool contains_nocase(std::string_view head, std::string_view needle) {
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(needle) != std::string::npos;
}

// Documents and images a link may open, each judged by its name's extension and by the
// first bytes of its content. Anything else (programs, scripts, archives, web pages,
// desktop entries) is refused.
enum class Verdict { fits, unknown_kind, wrong_content };

// Expects the extension as lower_extension returns it, in lower case and without the dot. An empty
// one matches no kind and ends as unknown_kind; a known extension over other bytes is
// wrong_content, which the caller reports differently.
Verdict judge(const std::string& ext, std::string_view head, bool complete) {
  static const std::set<std::string, std::less<>> text_kinds = {"txt", "md", "markdown", "csv", "tsv"};
  static const std::set<std::string, std::less<>> ooxml = {"docx", "xlsx", "pptx"};
  static const std::set<std::string, std::less<>> odf = {"odt", "ods", "odp", "odg"};
  static const std::set<std::string, std::less<>> ole = {"doc", "xls", "ppt"};
  auto fits = [](bool ok) { return ok ? Verdict::fits : Verdict::wrong_content; };
  if (text_kinds.contains(ext)) return fits(is_plain_text(head, complete));
  if (ext == "svg") return fits(is_plain_text(head, complete) && contains_nocase(head, "<svg"));
  if (ext == "pdf") return fits(head.starts_with("%PDF-"));
  if (ext == "rtf") return fits(head.starts_with("{\\rtf"));
  if (ext == "png") return fits(head.starts_with("\x89PNG\r\n\x1A\n"));
  if (ext == "jpg" || ext == "jpeg") return fits(head.starts_with("\xFF\xD8\xFF"));
  if (ext == "gif") return fits(head.starts_with("GIF87a") || head.starts_with("GIF89a"));
  if (ext == "webp") return fits(head.starts_with("RIFF") && starts_at(head, 8, "WEBP"));
  if (ext == "bmp") return fits(head.starts_with("BM"));
  // These signatures hold a NUL, so their length is given; as plain literals they would end there
  // and match on three or two bytes.
  if (ext == "tif" || ext == "tiff")
    return fits(head.starts_with(std::string_view("II*\0", 4)) || head.starts_with(std::string_view("MM\0*", 4)));
  // Without the explicit length this literal would be empty and match every file.
  if (ext == "ico") return fits(head.starts_with(std::string_view("\0\0\x01\0", 4)));
  // The first four bytes hold the size of the leading box and vary, so the comparison starts at
  // offset 4.
  if (ext == "avif" || ext == "heic")
    return fits(starts_at(head, 4, "ftyp") && (starts_at(head, 8, "avif") || starts_at(head, 8, "avis") ||
                                               starts_at(head, 8, "heic") || starts_at(head, 8, "heix") ||
                                               starts_at(head, 8, "mif1")));
  if (ole.contains(ext)) return fits(head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
  if (ooxml.contains(ext)) {
    auto entry = first_zip_entry(head);
    if (!entry) return Verdict::wrong_content;
    const auto name = entry->first;
    return fits(name == "[Content_Types].xml" || name.starts_with("_rels/") || name.starts_with("docProps/") ||
                name.starts_with("word/") || name.starts_with("xl/") || name.starts_with("ppt/"));
  }
  if (odf.contains(ext)) {
    auto entry = first_zip_entry(head);
    // The type can be read here because OpenDocument packages store the mimetype entry first and
    // uncompressed.
    return fits(entry && entry->first == "mimetype" && entry->second.starts_with("application/vnd.oasis.opendocument."));
  }
  return Verdict::unknown_kind;
}

// Only a launcher that could not be started passes the turn to the next. One that ran and ended
// with another status than 0 ends the chain, so a target is not handed to a second program after a
// first one has run.
Outcome<Unit> run_chain(const std::string& target, const Spawner& spawn) {
  std::string last_error = "no launcher found";
  for (const auto& argv : launcher_chain(target)) {
    auto r = spawn(argv);
    if (!r.started) { last_error = argv[0] + ": " + r.error; continue; }
    if (r.exit_status == 0) return Unit{};
    return Failure{argv[0] + " ended with exit status " + std::to_string(r.exit_status)};
  }
  return Failure{last_error};
}

// The prefix must be given in lower case, since only s is lowered.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::vector<std::vector<std::string>> launcher_chain(const std::string& target) {
  // A target that a launcher could read as an option is made explicitly relative.
  std::string arg = target.starts_with("-") ? "./" + target : target;
  return {{"xdg-open", arg}, {"gio", "open", arg}};
}

Spawner process_spawner() {
  return [](const std::vector<std::string>& argv) {
    SpawnResult r;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call; the null pointer added
    // after them ends the list.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The launcher gets /dev/null as its three standard streams, so it neither reads the host's
    // input nor writes into its output.
    for (int fd : {0, 1, 2})
      posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself, which is why err and not
    // errno is turned into text.
    int err = posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) { r.error = std::strerror(err); return r; }
    r.started = true;
    int status = 0;
    // Blocks until the launcher ends, and waits again when a signal interrupts the call.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A launcher killed by a signal has no exit status; -1 makes run_chain count it as failed.
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  };
}

Outcome<Unit> open_local_path(const std::string& path, const Spawner& spawn) {
  // The system calls below take a C string and would stop at a NUL, checking another path than the
  // one given.
  if (path.empty() || path.find('\0') != std::string::npos) return Failure{"the path is not usable"};
  if (path[0] != '/') return Failure{"the path is not absolute"};
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer. The type is read from the
  // descriptor, so it belongs to the very file whose bytes are sampled below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st{};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return Failure{std::string(std::strerror(errno))};
  if (S_ISDIR(st.st_mode)) return Failure{"a folder is not opened from a document"};
  if (!S_ISREG(st.st_mode)) return Failure{"only documents and images are opened from a document"};
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return Failure{"the file is executable and is not opened from a document"};
  // The launcher gets the file's real path, and only when that still names the file read here.
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return Failure{std::string(std::strerror(errno))};
  const std::string real(resolved);
  struct stat now{};
  // Device and inode number together identify a file, whatever path leads to it.
  if (::stat(real.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
    return Failure{"the file changed while it was checked"};
  std::string head(4096, '\0');
  ssize_t n;
  do n = ::pread(fd.get(), head.data(), head.size(), 0); while (n < 0 && errno == EINTR);
  if (n < 0) return Failure{std::string(std::strerror(errno))};
  head.resize(static_cast<size_t>(n));
  // Taken from the resolved path: a link a.pdf that leads to b.sh is judged as sh.
  const std::string ext = lower_extension(real);
  // The sample is complete when it covers the whole file: 100 bytes read of 100 are, 4096 of 10000
  // are not.
  switch (judge(ext, head, static_cast<off_t>(n) >= st.st_size)) {
    case Verdict::fits: return run_chain(real, spawn);
    case Verdict::unknown_kind: return Failure{"only documents and images are opened from a document"};
    case Verdict::wrong_content: return Failure{"the content of the file is not that of a ." + ext + " file"};
  }
  return Failure{"only documents and images are opened from a document"};
}

Outcome<Unit> open_target(const std::string& target, const Spawner& spawn) {
  if (starts_with_nocase(target, "http://") || starts_with_nocase(target, "https://") ||
      starts_with_nocase(target, "mailto:"))
    return run_chain(target, spawn);
  if (starts_with_nocase(target, "file://")) {
    auto rest = std::string_view(target).substr(7);
    // Removes 9 of the 10 characters so that the slash stays: localhost/a.pdf becomes /a.pdf.
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with("/")) return Failure{"unsupported address: " + target};
    // Query and fragment are cut before decoding, so a %23 in a file name survives as part of the
    // name.
    auto q = rest.find_first_of("?#");
    return open_local_path(percent_decode(rest.substr(0, q)), spawn);
  }
  if (target.starts_with("/")) return open_local_path(target, spawn);
  return Failure{"unsupported address: " + target};
}

}  // namespace orvane
