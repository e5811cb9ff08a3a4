// POSIX implementation of the file services.
#include "host_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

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

Outcome<std::string> read_all(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return sys_failure("cannot read", path, errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) return sys_failure("cannot read", path, EISDIR);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_failure("cannot read", path, errno);
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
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

std::string temp_name(const std::string& dir, const std::string& base) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return dir + "/." + base + "." + std::to_string(rng() % 1000000000) + ".tmp";
}

void sync_dir(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

Outcome<std::string> fs_read_text(const std::string& path) {
  auto raw = read_all(path);
  if (!raw.ok()) return raw;
  std::string_view v = raw.value();
  if (v.starts_with("\xEF\xBB\xBF")) v.remove_prefix(3);
  return utf8_lossy(v);
}

Outcome<Bytes> fs_read_bytes(const std::string& path) {
  auto raw = read_all(path);
  if (!raw.ok()) return Failure{raw.error()};
  return Bytes(raw.value().begin(), raw.value().end());
}

Outcome<Unit> fs_write_bytes(const std::string& path, std::string_view data) {
  auto target = final_target(path);
  if (!target.ok()) return Failure{target.error()};
  const std::string& file = target.value();
  auto dir = path_dirname(file);
  auto base = path_basename(file);
  if (!dir.ok() || !base.ok()) return sys_failure("cannot write", path, EINVAL);

  struct stat old{};
  const bool existed = ::stat(file.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return sys_failure("cannot write", path, EISDIR);

  std::string tmp;
  int raw_fd = -1;
  for (int tries = 0; tries < 16 && raw_fd < 0; ++tries) {
    tmp = temp_name(dir.value(), base.value());
    raw_fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && errno != EEXIST) return sys_failure("cannot write", path, errno);
  }
  if (raw_fd < 0) return sys_failure("cannot write", path, EEXIST);
  Fd fd(raw_fd);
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
  if (fd.release_close() != 0) { int e = errno; ::unlink(tmp.c_str()); return sys_failure("cannot write", path, e); }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return sys_failure("cannot write", path, e);
  }
  sync_dir(dir.value());
  return Unit{};
}

Outcome<bool> fs_exists(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return sys_failure("cannot check", path, errno);
}

Outcome<Unit> fs_mkdir(const std::string& path, bool recursive) {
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

}  // namespace orvane
