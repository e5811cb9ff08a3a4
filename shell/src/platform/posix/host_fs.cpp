// POSIX implementation of the file services.
#include "host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host_path.h"

namespace orvane {
namespace {

Failure sys_failure(std::string_view what, const std::string& path, int err) {
  return {std::string(what) + " " + path + ": " + std::strerror(err) + " (os error " +
          std::to_string(err) + ")"};
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release_close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Failure nul_failure(std::string_view what) {
  return {std::string(what) + ": the path holds a NUL character"};
}

std::string mib(size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

Failure too_large(const std::string& path, size_t limit) {
  return {"cannot read " + path + ": the file is larger than " + mib(limit)};
}

// The whole content of a regular file of at most `limit` bytes. Opened without
// blocking, so a FIFO cannot hold the reader, and refused unless it is a regular file;
// never more than limit + 1 bytes are read, whatever the file claims its size is.
Outcome<std::string> read_regular(const std::string& path, size_t limit) {
  if (has_nul(path)) return nul_failure("cannot read");
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return sys_failure("cannot read", path, errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return sys_failure("cannot read", path, errno);
  if (S_ISDIR(st.st_mode)) return sys_failure("cannot read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return Failure{"cannot read " + path + ": it is not a regular file"};
  if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > limit) return too_large(path, limit);
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_failure("cannot read", path, errno);
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > limit) return too_large(path, limit);
  }
  return out;
}

// Follows symbolic links to the file they finally name (which need not exist yet).
Outcome<std::string> final_target(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0) return sys_failure("cannot write", path, errno);
    link.resize(static_cast<size_t>(n));
    if (link.empty() || link[0] != '/') {
      auto dir = path_dirname(p);
      link = (dir.ok() ? dir.value() : std::string(".")) + "/" + link;
    }
    p = link;
  }
  return sys_failure("cannot write", path, ELOOP);
}

bool write_fully(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Temporary files of a save are named "." + the target's name (cut to 200 bytes) +
// ".orvane-save-" + 8 hex digits, so the next save of the same file knows them.
constexpr std::string_view kTempMark = ".orvane-save-";
constexpr size_t kTempDigits = 8;

std::string temp_prefix(const std::string& base) {
  std::string prefix = ".";
  prefix.append(base, 0, 200);
  prefix.append(kTempMark);
  return prefix;
}

std::string temp_name(const std::string& dir, const std::string& base) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = temp_prefix(base);
  auto bits = rng();
  for (size_t i = 0; i < kTempDigits; ++i, bits >>= 4) name += kHex[bits & 15];
  return dir + "/" + name;
}

bool is_temp_of(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTempDigits || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size()))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Removes what saves of `base` that were killed left in `dir`. A save in progress holds
// a lock on its temporary file, so only abandoned ones are taken.
void remove_abandoned_temps(const std::string& dir, const std::string& base) {
  const std::string prefix = temp_prefix(base);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> found;
  while (dirent* e = ::readdir(d))
    if (is_temp_of(e->d_name, prefix)) found.emplace_back(e->d_name);
  ::closedir(d);
  for (const auto& name : found) {
    const std::string path = dir + "/" + name;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

// Writes `data` over the open file `fd` (of `old_size` bytes) in place, for a file
// with other names that must keep seeing its text. The room is reserved first, so a
// full disk or a size limit fails before any byte of the old text changes.
Outcome<Unit> write_in_place(int fd, std::string_view data, off_t old_size, const std::string& path) {
  if (static_cast<off_t>(data.size()) > old_size) {
    int err = ::posix_fallocate(fd, 0, static_cast<off_t>(data.size()));
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
      if (::ftruncate(fd, old_size) != 0) { /* the size was not changed */ }
      return sys_failure("cannot write", path, err);
    }
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return sys_failure("cannot write", path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return sys_failure("cannot write", path, errno);
  if (::fsync(fd) != 0) return sys_failure("cannot write", path, errno);
  return Unit{};
}

void sync_dir(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Opening a document clears what killed saves of it left beside it, as its next save would.
void remove_abandoned_temps_of(const std::string& path) {
  auto target = final_target(path);
  if (!target.ok()) return;
  auto dir = path_dirname(target.value());
  auto base = path_basename(target.value());
  if (dir.ok() && base.ok()) remove_abandoned_temps(dir.value(), base.value());
}

}  // namespace

Outcome<std::string> fs_read_text(const std::string& path) {
  auto raw = read_regular(path, kMaxDocumentBytes + 3);  // a byte-order mark does not count
  if (!raw.ok()) return raw;
  remove_abandoned_temps_of(path);
  std::string& text = raw.value();
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (text.size() > kMaxDocumentBytes) return too_large(path, kMaxDocumentBytes);
  if (!is_valid_utf8(text)) return Failure{"cannot read " + path + ": the file is not UTF-8 text"};
  return raw;
}

Outcome<Bytes> fs_read_bytes(const std::string& path) {
  auto raw = read_regular(path, kMaxFileBytes);
  if (!raw.ok()) return Failure{raw.error()};
  return Bytes(raw.value().begin(), raw.value().end());
}

Outcome<Unit> fs_write_bytes(const std::string& path, std::string_view data) {
  if (has_nul(path)) return nul_failure("cannot write");
  auto target = final_target(path);
  if (!target.ok()) return Failure{target.error()};
  const std::string& file = target.value();
  auto dir = path_dirname(file);
  auto base = path_basename(file);
  if (!dir.ok() || !base.ok()) return sys_failure("cannot write", path, EINVAL);

  struct stat old{};
  const bool existed = ::stat(file.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return sys_failure("cannot write", path, EISDIR);
  if (existed && !S_ISREG(old.st_mode)) return Failure{"cannot write " + path + ": it is not a regular file"};
  if (existed) {
    // The replace below needs only the folder's permission: ask for the file's own first,
    // so a file the user may not write fails with the system's error and stays as it is.
    Fd target_fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (target_fd.get() < 0) return sys_failure("cannot write", path, errno);
    // A file with other names (hard links) is written in place, so they all see the text.
    if (old.st_nlink > 1) return write_in_place(target_fd.get(), data, old.st_size, path);
  }
  remove_abandoned_temps(dir.value(), base.value());

  std::string tmp;
  int raw_fd = -1;
  for (int tries = 0; tries < 16 && raw_fd < 0; ++tries) {
    tmp = temp_name(dir.value(), base.value());
    raw_fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && errno != EEXIST) return sys_failure("cannot write", path, errno);
  }
  if (raw_fd < 0) return sys_failure("cannot write", path, EEXIST);
  Fd fd(raw_fd);
  // Held until the rename: the lock tells other saves that this file is not abandoned.
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  auto fail = [&](int err) {
    fd.reset();
    ::unlink(tmp.c_str());
    return Outcome<Unit>(sys_failure("cannot write", path, err));
  };
  if (existed) {
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) { /* keep our ownership */ }
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
  }
  if (!write_fully(fd.get(), data)) return fail(errno ? errno : EIO);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::rename(tmp.c_str(), file.c_str()) != 0) return fail(errno);
  fd.release_close();  // flushed above; the data is on disk under the target's name
  sync_dir(dir.value());
  return Unit{};
}

Outcome<bool> fs_exists(const std::string& path) {
  if (has_nul(path)) return nul_failure("cannot check");
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return sys_failure("cannot check", path, errno);
}

Outcome<Unit> fs_mkdir(const std::string& path, bool recursive) {
  if (has_nul(path)) return nul_failure("cannot create folder");
  if (!recursive) {
    if (::mkdir(path.c_str(), 0777) != 0) return sys_failure("cannot create folder", path, errno);
    return Unit{};
  }
  std::string norm = lexically_normal(path);
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = norm.find('/', pos + 1);
    cur = norm.substr(0, pos);
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0777) == 0) continue;
    int e = errno;
    struct stat st{};
    if (e == EEXIST && ::stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return sys_failure("cannot create folder", path, e == EEXIST ? ENOTDIR : e);
  }
  return Unit{};
}

std::optional<std::string> fs_real_path(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool fs_is_folder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace orvane
