// Launcher chain and the checks done before a local path is handed to it.
#include "launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace orvane {
namespace {

bool ends_with_desktop(std::string_view p) {
  constexpr std::string_view ext = ".desktop";
  if (p.size() < ext.size()) return false;
  auto tail = p.substr(p.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i]) return false;
  return true;
}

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

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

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
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd : {0, 1, 2})
      posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) { r.error = std::strerror(err); return r; }
    r.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  };
}

Outcome<Unit> open_local_path(const std::string& path, const Spawner& spawn) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    return Failure{std::string(std::strerror(path.empty() ? ENOENT : errno))};
  char resolved[PATH_MAX];
  std::string real = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  if (ends_with_desktop(path) || ends_with_desktop(real))
    return Failure{"desktop entries are not opened from a document"};
  if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
    return Failure{"the file is executable and is not opened from a document"};
  return run_chain(path, spawn);
}

Outcome<Unit> open_target(const std::string& target, const Spawner& spawn) {
  if (starts_with_nocase(target, "http://") || starts_with_nocase(target, "https://") ||
      starts_with_nocase(target, "mailto:"))
    return run_chain(target, spawn);
  if (starts_with_nocase(target, "file://")) {
    auto rest = std::string_view(target).substr(7);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with("/")) return Failure{"unsupported address: " + target};
    auto q = rest.find_first_of("?#");
    return open_local_path(percent_decode(rest.substr(0, q)), spawn);
  }
  if (target.starts_with("/")) return open_local_path(target, spawn);
  return Failure{"unsupported address: " + target};
}

}  // namespace orvane
